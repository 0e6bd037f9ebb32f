// Where the desktop program keeps its data: a new user's first start, a
// portable folder, and the help of an installed program.
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/SettingsRecord.h"
#include "tests/support/FileFacts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AutostartEntry.h"
#include "ui/LogEdit.h"
#include "ui/ZolvaneApp.h"
#include "ui/widgets/FileDialogEx.h"

#include <QAction>
#include <QApplication>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// qobject_cast gives null when the instance is only a core application, so this relies on the test
// program having created a QApplication.
QApplication& Application()
{
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The test program is not in a folder with Data/, so without a folder set
// it keeps its data in the user's data folder, which XDG_DATA_HOME puts in
// the test's own folder.
class FirstStartTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The previous XDG_DATA_HOME is kept, whether or not it was set, so TearDown can restore
        // the environment for later tests.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_oldDataHome = old;
        // The overwrite flag of 1 replaces any existing value. m_user is the data folder the
        // program is expected to derive from this value.
        setenv("XDG_DATA_HOME", (m_home + "/xdg").c_str(), 1);
        m_user = m_home + "/xdg/zolvane";
        SetProgramFolder("");
        const std::string own = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        // A Data/ folder beside the test binary would make every test here run portable, so its
        // absence is asserted up front.
        ASSERT_FALSE(std::filesystem::exists(own + "/Data")) << own;
    }
    void TearDown() override
    {
        // The fixture tears down first; the variable is restored only after that.
        WindowFixture::TearDown();
        if (m_oldDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    std::string m_user;
    // Empty when XDG_DATA_HOME was unset at SetUp, and TearDown then unsets it again.
    std::optional<std::string> m_oldDataHome;
};

TEST_F(FirstStartTest, ANewUserSeesNoBoxAndLandsInNewAccount)
{
    int asked = 0;
    CDialogSeams seams;
    // Counts how often the account dialog opens and cancels it each time, so the window stays with
    // no accounts.
    seams.m_runAccountDialog = [&asked](QWidget*, CAccount&, CRuleList&) {
        ++asked;
        return false;
    };
    CZolvaneApp app(Application(), seams);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.MainWindow()->isVisible());
    EXPECT_TRUE(app.MainWindow()->Accounts().empty());
    EXPECT_EQ(GetDataFolder(), m_user + "/Data/");

    // The new settings database is a copy of the 144-byte seed file. The other two databases start
    // empty, .dbs readable by the owner only, and every folder is made with mode 0700.
    EXPECT_EQ(CFileFacts::ReadBytes(m_user + "/Data/00000000.dbo"), CFileFacts::ReadBytes(ZOLVANE_SETTINGS_SEED));
    EXPECT_EQ(CFileFacts::ReadBytes(m_user + "/Data/00000000.dbo").size(), 144u);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_user + "/Data/00000000.dbs"));
    EXPECT_EQ(CFileFacts::ReadBytes(m_user + "/Data/00000000.dbs"), "");
    EXPECT_EQ(CFileFacts::ModeOf(m_user + "/Data/00000000.dbs"), 0600u);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_user + "/Data/00000000.dbr"));
    EXPECT_EQ(CFileFacts::ReadBytes(m_user + "/Data/00000000.dbr"), "");
    EXPECT_EQ(CFileFacts::ModeOf(m_user), 0700u);
    EXPECT_EQ(CFileFacts::ModeOf(m_user + "/Data"), 0700u);
    EXPECT_EQ(CFileFacts::ModeOf(m_user + "/Logs"), 0700u);

    // The account dialog opens after InitInstance has returned, hence the wait. No message box
    // appears along the way.
    EXPECT_TRUE(WaitFor([&asked] { return asked == 1; }));
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join(QStringLiteral(" | ")).toStdString();

    // The log the window keeps is the one in the user's data folder, and
    // View Logs hands it to the desktop as a file address.
    app.MainWindow()->findChild<QAction*>(QStringLiteral("viewLogsAction"))->trigger();
    ASSERT_EQ(m_opened.size(), 1U);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(m_user + "/Logs/00000000.log")));
    EXPECT_EQ(m_opened[0].scheme(), QStringLiteral("file"));

    // "Clear" offers to keep a copy starting in that log folder.
    app.MainWindow()->AppendLog("first\n");
    QString folder;
    // The handler records the folder the save dialog starts in and answers with a name that has no
    // extension, to which Clear adds .log.
    CFileDialogEx::SetHandler([this, &folder](const CFileDialogEx::Request& request) {
        folder = request.m_strFolder;
        return QString::fromStdString(m_user + "/Logs/kept");
    });
    // Yes answers Clear's question about saving the log file.
    m_answers.push_back(QMessageBox::Yes);
    app.MainWindow()->findChild<CLogEdit*>(QStringLiteral("logEdit"))->OnClear();
    EXPECT_EQ(folder, QString::fromStdString(m_user + "/Logs/"));
    // The copy keeps the log's CR LF line ends, and the log itself is removed after being copied.
    EXPECT_EQ(CFileFacts::ReadBytes(m_user + "/Logs/kept.log"), "first\r\n");
    EXPECT_FALSE(FileExists(m_user + "/Logs/00000000.log"));
}

TEST_F(FirstStartTest, AnExistingDataFolderWithoutTheSettingsDatabaseIsStillRefused)
{
    std::filesystem::create_directories(m_user + "/Data");
    CZolvaneApp app(Application());
    // Unlike a first start, an existing Data folder is not filled in. Start-up fails with one box
    // and leaves the folder empty.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Problem opening Database. Please check your Data folder")});
    EXPECT_TRUE(std::filesystem::is_empty(m_user + "/Data"));
}

TEST_F(FirstStartTest, APortableFolderWithDataKeepsUsingIt)
{
    // The program beside the fixture's Data/ and Logs/.
    SetProgramFolder(m_home);
    CAccountList accounts;
    accounts.push_back(MakeAccount(1, "One"));
    WriteAccounts(accounts);
    // The data is written through the fixture's program folder and the setting is then cleared, so
    // only where the copied program sits can lead it to Data/.
    SetProgramFolder("");
    const std::string program = m_home + "/zolvane";
    std::error_code error;
    // A hard link is tried first and a copy is made only when linking fails. Either way the
    // program ends up in m_home, beside Data/.
    std::filesystem::create_hard_link(ZOLVANE_PROGRAM_PATH, program, error);
    if (error)
        std::filesystem::copy_file(ZOLVANE_PROGRAM_PATH, program, error);
    ASSERT_FALSE(error) << error.message();

    QProcess process;
    process.start(QString::fromStdString(program), {QStringLiteral("/tray")});
    ASSERT_TRUE(process.waitForStarted());
    const std::string log = m_home + "/Logs/00000000.log";
    // The log file appearing in m_home/Logs shows that the process started and chose the portable
    // folder.
    EXPECT_TRUE(WaitFor([&log] { return FileExists(log); }));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    // terminate sends SIGTERM, and exit code 0 means the program ended normally on it. The missing
    // xdg folder shows the user data folder was never created.
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_home + "/xdg"));
}

TEST_F(FirstStartTest, TheAutostartEntryRunsTheProgramWhereItIsNotWhereItsDataIs)
{
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetDataHome(), m_user);
    // The program's own folder is quoted, and /tray is appended only when PREF_START_IN_TRAY is
    // among the flags.
    EXPECT_EQ(CAutostartEntry::Command(PREF_AUTOSTART | PREF_START_IN_TRAY), "\"" + own + "/zolvane\" /tray");
    ASSERT_TRUE(CAutostartEntry::Write(PREF_AUTOSTART));
    const std::string entry = CFileFacts::ReadBytes(m_home + "/config/autostart/OrbZolvane.desktop");
    // Only PREF_AUTOSTART was written, so the Exec line ends right after the quoted program path.
    EXPECT_NE(entry.find("\nExec=\"" + own + "/zolvane\"\n"), std::string::npos) << entry;
}

TEST_F(FirstStartTest, HelpContentsOpensAnInstalledProgramsHelpPage)
{
    // An installed layout: the program in usr/bin, its help page in
    // usr/share/zolvane.
    const std::string bin = m_home + "/usr/bin";
    // A Data/ beside the program in usr/bin makes that the data folder, so the settings and
    // accounts below are written there.
    std::filesystem::create_directories(bin + "/Data");
    SetProgramFolder(bin);
    WriteSettings(0, 0);
    CAccountList none;
    WriteAccounts(none);
    std::filesystem::create_directories(m_home + "/usr/share/zolvane");
    WriteBytes(m_home + "/usr/share/zolvane/zolvane.html", "<html></html>");
    OpenWindow();
    Find<QAction>("helpContentsAction")->trigger();
    ASSERT_EQ(m_opened.size(), 1U);
    // With no page beside the program, the one in usr/share/zolvane is opened.
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(m_home + "/usr/share/zolvane/zolvane.html")));
    // A page beside the program comes first.
    WriteBytes(bin + "/zolvane.html", "<html></html>");
    Find<QAction>("helpContentsAction")->trigger();
    ASSERT_EQ(m_opened.size(), 2U);
    EXPECT_EQ(m_opened[1], QUrl::fromLocalFile(QString::fromStdString(bin + "/zolvane.html")));
    // Neither lookup shows a message box.
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
