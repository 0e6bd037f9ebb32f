/*
 * Builds a private world for each window test and removes it afterwards. SetUp makes a unique
 * temporary home with Data, Logs, runtime and config folders, and points the XDG variables and the
 * program folder at it. It writes a settings record with every field zero, then replaces the
 * desktop opener, the tray availability and the save dialog with handlers that record what was
 * asked. TearDown closes the window first, while the handlers and folder still exist, then clears
 * the handlers and overrides and deletes the home. The remaining helpers write and read the
 * account, rule and settings files that the window loads on start.
 */
#include "tests/ui/WindowFixture.h"

#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "storage/RecordText.h"
#include "tests/support/FileFacts.h"
#include "ui/DesktopOpener.h"
#include "ui/SortListCtrl.h"
#include "ui/TrayIcon.h"
#include "ui/widgets/FileDialogEx.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

void WindowFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-ui-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern then holds the new folder's path; a null
    // return fails the test before any folder is used.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_home = pattern;
    std::filesystem::create_directories(m_home + "/Data");
    std::filesystem::create_directories(m_home + "/Logs");
    std::filesystem::create_directories(m_home + "/runtime");
    std::filesystem::create_directories(m_home + "/config");
    // Overwriting is requested, so each test gets its own runtime and config folders whatever the
    // environment held before.
    setenv("XDG_RUNTIME_DIR", (m_home + "/runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
    SetProgramFolder(m_home);
    WriteSettings(0, 0);

    // No browser is launched; each URL is appended to m_opened and reported as opened.
    CDesktopOpener::SetHandler([this](const QUrl& url) {
        m_opened.push_back(url);
        return true;
    });
    // The desktop of the tests has a notification area.
    CTrayIcon::OverrideAvailability(true);
    // Each save dialog request is counted and answered with whatever m_strSavePath holds at that
    // moment.
    CFileDialogEx::SetHandler([this](const CFileDialogEx::Request&) {
        ++m_nSaveDialogs;
        return m_strSavePath;
    });
}

void WindowFixture::TearDown()
{
    // The window goes first, while the program folder and handlers are still in place, since exit
    // tests read the files it leaves behind.
    CloseWindow();
    CDesktopOpener::SetHandler({});
    CFileDialogEx::SetHandler({});
    CTrayIcon::OverrideAvailability(std::nullopt);
    SetProgramFolder("");
    // remove_all with an error_code does not throw, so a folder that cannot be removed does not
    // fail TearDown.
    std::error_code error;
    std::filesystem::remove_all(m_home, error);
}

CZolvaneDlg& WindowFixture::OpenWindow(const QStringList& arguments, CDialogSeams seams)
{
    m_pWindow = std::make_unique<CZolvaneDlg>(arguments, std::move(seams));
    m_pWindow->Scheduler().SetSubmitPause(0);
    return *m_pWindow;
}

void WindowFixture::CloseWindow()
{
    m_pWindow.reset();
    // Processing events after reset runs the deleteLater and queued calls the window left behind,
    // so they do not spill into the next test.
    QCoreApplication::processEvents();
}

std::unique_ptr<CAccount> WindowFixture::MakeAccount(std::uint32_t accountId, const char* title, std::uint16_t port,
                                                     const char* server)
{
    auto account = CAccount::CreateNew(accountId);
    CRecordText::StoreZeroFilled(account->m_szTitle, title);
    CRecordText::StoreZeroFilled(account->m_szServer, server);
    CRecordText::StoreZeroFilled(account->m_szLogin, "joe");
    CRecordText::StoreZeroFilled(account->m_szPassword, "secret");
    account->m_nPort = port;
    // ACCOUNT_USE_RULES is the only option set.
    account->m_dwOptions = ACCOUNT_USE_RULES;
    return account;
}

void WindowFixture::WriteAccounts(CAccountList& accounts)
{
    std::string error;
    ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
    // An empty rules file is saved alongside the accounts, so a window opened afterwards finds
    // both files.
    CRuleList rules;
    ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
}

CAccountList WindowFixture::ReadAccounts()
{
    CAccountList accounts;
    std::string error;
    EXPECT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
    return accounts;
}

void WindowFixture::WriteSettings(std::uint32_t preferences, std::uint32_t lastAccountId, std::uint32_t nextAccountId)
{
    CSettingsRecord record;
    // memset zeroes padding and the fields not set below, so the bytes written are fully
    // determined.
    std::memset(&record, 0, sizeof record);
    record.m_dwPreferences = preferences;
    record.m_nLastAccountId = lastAccountId;
    record.m_nNextAccountId = nextAccountId;
    // The record's raw bytes are the whole settings file, written at its exact size.
    WriteBytes(GetDataFolder() + kSettingsFileName, std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

CSettingsRecord WindowFixture::ReadSettings()
{
    CSettingsRecord record;
    std::memset(&record, 0, sizeof record);
    const std::string bytes = ReadBytes(GetDataFolder() + kSettingsFileName);
    EXPECT_EQ(bytes.size(), sizeof record);
    // A short file fails the size check but still copies what there is, leaving the rest zero; a
    // longer file is cut to the record size.
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

QStringList WindowFixture::BoxTexts() const
{
    QStringList texts;
    for (const auto& box : m_boxes)
        texts.append(box.m_strText);
    return texts;
}

void WindowFixture::WhenDialogOpens(std::function<void(QWidget*)> handle)
{
    // The timer is parented to the application, so it outlives this call; the lambda owns the heap
    // deadline and deletes it when polling ends.
    auto* poll = new QTimer(QCoreApplication::instance());
    auto* deadline = new QElapsedTimer();
    deadline->start();
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, handle = std::move(handle)] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Polling runs every 10 ms; after 5000 ms with no modal widget it stops without calling
        // handle.
        if (dialog == nullptr && deadline->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete deadline;
        if (dialog != nullptr)
            handle(dialog);
    });
    poll->start(10);
}

bool WindowFixture::WaitFor(const std::function<bool()>& done, int milliseconds)
{
    return QTest::qWaitFor(done, milliseconds);
}

std::string WindowFixture::ReadBytes(const std::string& path)
{
    return CFileFacts::ReadBytes(path);
}

void WindowFixture::WriteBytes(const std::string& path, const std::string& bytes)
{
    // trunc drops any earlier contents; a failed write is not reported.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WindowFixture::AddRows(CSortListCtrl& list, int count)
{
    for (int row = 0; row < count; ++row) {
        // Every row gets the same texts and is inserted at the end, with its row number as its
        // data value.
        list.InsertRow(list.RowCount(), {"ann@example.com", "s", "t", "02/01/2003 10:20 AM", "1 KB"},
                       static_cast<std::uint32_t>(row));
    }
}
