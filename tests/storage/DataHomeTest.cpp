// Where the programs keep Data/ and Logs/, and how a new user's data folder
// is laid out on the first start.
#include "storage/Databases.h"
#include "storage/FirstStart.h"
#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "tests/support/FileFacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Sets or unsets an environment variable for the life of the object.
class ScopedVariable
{
public:
    // Saves the current value before changing anything, so the destructor can put back exactly
    // what was there; the 1 passed to setenv lets it overwrite an existing value.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The pointer getenv returns may no longer be valid after the setenv or unsetenv below, so
        // the old value is copied into a string first.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the saved value, or unsets the variable when it was unset before, so each test
    // leaves the environment as it found it.
    ~ScopedVariable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // Copies are deleted because two objects restoring the same variable would undo each other in
    // the wrong order.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    // Empty when the variable was unset, which keeps that case apart from a variable set to the
    // empty string.
    std::optional<std::string> m_old;
};

// Reads the home folder from the password database for the real user id, without looking at HOME;
// gives an empty string when there is no entry or no folder in it.
std::string PasswordHome()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

class DataHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates that
        // folder, so each test gets a folder of its own under the temporary directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-datahome-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // An empty folder drops any folder a previous test set, so the folder rules are chosen
        // afresh in each test.
        SetProgramFolder("");
    }
    void TearDown() override
    {
        SetProgramFolder("");
        // The error_code overload keeps a failing removal from throwing during teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string m_root;
};

// Where the data goes, as a tag the row names: the program's folder, the
// folder of XDG_DATA_HOME, HOME's, or the password database's home.
enum class Place { program, dataHome, home, passwordHome };

// One case of the folder rules: whether Data/ sits beside the program, the values of the two
// variables, and the place the data is expected to go.
struct RuleRow
{
    const char* name;
    bool dataBesideProgram;
    const char* xdgDataHome; // nullptr: unset; "@" stands for the test's folder
    const char* home;        // likewise
    Place expected;
};

// gtest prints a failing parameter with this operator, so a failure names the row instead of
// dumping its bytes.
std::ostream& operator<<(std::ostream& out, const RuleRow& row)
{
    return out << row.name;
}

class DataHomeRule : public DataHomeTest, public ::testing::WithParamInterface<RuleRow>
{
protected:
    // "@..." is made a path inside the test's folder.
    std::optional<std::string> Value(const char* text) const
    {
        if (text == nullptr)
            return std::nullopt;
        const std::string value = text;
        // rfind with position 0 can only match at the start, so this is a starts-with test:
        // "@/xdg/" becomes m_root + "/xdg/", while "xdg" and "" pass through unchanged as a
        // relative value and an empty one.
        return value.rfind('@', 0) == 0 ? m_root + value.substr(1) : value;
    }
};

TEST_P(DataHomeRule, ChoosesTheFolder)
{
    const RuleRow& row = GetParam();
    const std::string program = m_root + "/bin";
    std::filesystem::create_directories(program);
    // A folder named Data beside the program is what the rows that expect Place::program depend
    // on.
    if (row.dataBesideProgram)
        std::filesystem::create_directories(program + "/Data");
    const std::optional<std::string> xdg = Value(row.xdgDataHome);
    const std::optional<std::string> home = Value(row.home);
    // setenv copies the value, so the strings held in xdg and home only need to live until the
    // constructors return.
    ScopedVariable xdgVariable("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    ScopedVariable homeVariable("HOME", home ? home->c_str() : nullptr);

    std::string expected;
    switch (row.expected) {
    case Place::program:
        expected = program;
        break;
    case Place::dataHome:
        expected = m_root + "/xdg/zolvane";
        break;
    case Place::home:
        expected = m_root + "/home/.local/share/zolvane";
        break;
    case Place::passwordHome:
        // Rows of this kind depend on the account the test runs under; ASSERT stops the test when
        // the password database gives no home.
        ASSERT_FALSE(PasswordHome().empty());
        expected = PasswordHome() + "/.local/share/zolvane";
        break;
    }
    // ChooseDataHome is handed the program folder, but GetUserDataHome takes none, so it is
    // compared only in rows where the answer does not come from Data/ beside the program.
    EXPECT_EQ(ChooseDataHome(program), expected);
    if (row.expected != Place::program) {
        EXPECT_EQ(GetUserDataHome(), expected);
    }
}

// The rows fix the order of the rules: Data/ beside the program wins even with neither variable
// set. An absolute XDG_DATA_HOME needs no HOME, and a trailing slash on it is dropped. An empty or
// relative XDG_DATA_HOME is passed over for HOME. A HOME that is unset, empty or relative is
// passed over for the password database.
const RuleRow kRuleRows[] = {
    {"DataBesideTheProgramIsKept", true, "@/xdg", "@/home", Place::program},
    {"DataBesideTheProgramWithoutAnyHome", true, nullptr, nullptr, Place::program},
    {"NoDataBesideUsesXdgDataHome", false, "@/xdg", "@/home", Place::dataHome},
    {"XdgDataHomeWithATrailingSlash", false, "@/xdg/", "@/home", Place::dataHome},
    {"XdgDataHomeUnsetUsesHome", false, nullptr, "@/home", Place::home},
    {"XdgDataHomeEmptyUsesHome", false, "", "@/home", Place::home},
    {"XdgDataHomeRelativeUsesHome", false, "xdg", "@/home", Place::home},
    {"HomeUnsetUsesThePasswordDatabase", false, nullptr, nullptr, Place::passwordHome},
    {"HomeEmptyUsesThePasswordDatabase", false, "", "", Place::passwordHome},
    {"HomeRelativeUsesThePasswordDatabase", false, nullptr, "home", Place::passwordHome},
    {"XdgDataHomeNeedsNoHome", false, "@/xdg", nullptr, Place::dataHome},
};

// The lambda makes each row's name part of the test's name, so row names must be unique and usable
// as identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, DataHomeRule, ::testing::ValuesIn(kRuleRows),
                         [](const ::testing::TestParamInfo<RuleRow>& info) { return std::string(info.param.name); });

TEST_F(DataHomeTest, AFileNamedDataBesideTheProgramIsNoDataFolder)
{
    const std::string program = m_root + "/bin";
    std::filesystem::create_directories(program);
    // A regular file named Data does not count as a data folder, so the rules move on to
    // XDG_DATA_HOME.
    std::ofstream(program + "/Data") << "x";
    ScopedVariable xdg("XDG_DATA_HOME", (m_root + "/xdg").c_str());
    EXPECT_EQ(ChooseDataHome(program), m_root + "/xdg/zolvane");
}

TEST_F(DataHomeTest, TheFolderSetWinsOverEveryRule)
{
    ScopedVariable xdg("XDG_DATA_HOME", (m_root + "/xdg").c_str());
    // The trailing slash is dropped from the folder that is given, while the data and log folders
    // are handed out ending in one.
    SetProgramFolder(m_root + "/given/");
    EXPECT_EQ(GetProgramFolder(), m_root + "/given");
    EXPECT_EQ(GetDataHome(), m_root + "/given");
    EXPECT_EQ(GetDataFolder(), m_root + "/given/Data/");
    EXPECT_EQ(GetLogFolder(), m_root + "/given/Logs/");
    // A folder given is used as it stands: nothing is laid out there.
    std::string error;
    EXPECT_TRUE(LayOutUserDataHome(error)) << error;
    EXPECT_FALSE(std::filesystem::exists(m_root + "/given"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/xdg"));
}

TEST_F(DataHomeTest, TheFirstStartLaysOutTheFoldersAndTheThreeEmptyDatabases)
{
    std::filesystem::create_directories(m_root + "/xdg");
    // The parent is given 0755 so that the test can check a folder already there keeps its own
    // mode.
    std::filesystem::permissions(m_root + "/xdg", std::filesystem::perms(0755));
    // This folder lies two levels below the existing one, so the folder in between is made as well
    // and must also get 0700.
    const std::string home = m_root + "/xdg/deeper/zolvane";
    std::string error;
    ASSERT_TRUE(LayOutDataHome(home, error)) << error;

    // The .dbo file is a byte-for-byte copy of the seed file, 144 bytes long, and
    // EmptySettingsBytes gives the same bytes.
    EXPECT_EQ(CFileFacts::ReadBytes(home + "/Data/00000000.dbo"), CFileFacts::ReadBytes(ZOLVANE_SETTINGS_SEED));
    EXPECT_EQ(CFileFacts::ReadBytes(home + "/Data/00000000.dbo").size(), 144u);
    EXPECT_EQ(EmptySettingsBytes(), CFileFacts::ReadBytes(ZOLVANE_SETTINGS_SEED));
    // The .dbs and .dbr files start empty, and .dbs is the only file made readable by its owner
    // alone.
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/Data/00000000.dbs"));
    EXPECT_EQ(std::filesystem::file_size(home + "/Data/00000000.dbs"), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/Data/00000000.dbr"));
    EXPECT_EQ(std::filesystem::file_size(home + "/Data/00000000.dbr"), 0u);
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Data/00000000.dbs"), 0600u);
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Data/00000000.dbo"), 0644u);
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Data/00000000.dbr"), 0644u);
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Data"), 0700u);
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Logs"), 0700u);
    EXPECT_EQ(CFileFacts::ModeOf(home), 0700u);
    EXPECT_EQ(CFileFacts::ModeOf(m_root + "/xdg/deeper"), 0700u);
    // A folder that was there keeps its mode.
    EXPECT_EQ(CFileFacts::ModeOf(m_root + "/xdg"), 0755u);
    // Data/, Logs/ and nothing else: no temporary folder is left behind.
    int entries = 0;
    // directory_iterator skips "." and "..", so the count covers only the entries that were laid
    // out.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home))
        ++entries;
    EXPECT_EQ(entries, 2);
    // The program reads what was laid out: one empty settings record, no
    // account, no rule, no complaint.
    SetProgramFolder(home);
    CSettingsList settings;
    CAccountList accounts;
    CRuleList rules;
    EXPECT_TRUE(LoadSettings(settings, error)) << error;
    EXPECT_EQ(settings.size(), 1u);
    EXPECT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
    EXPECT_TRUE(accounts.empty());
    EXPECT_TRUE(TransferRules(rules, DB_LOAD, error)) << error;
    EXPECT_TRUE(rules.empty());
}

TEST_F(DataHomeTest, AnExistingDataFolderIsLeftAsItIs)
{
    // An existing Data/ is taken as a home already laid out: nothing is added to it, not even
    // Logs/.
    const std::string home = m_root + "/zolvane";
    std::filesystem::create_directories(home + "/Data");
    std::ofstream(home + "/Data/00000000.dbs", std::ios::binary) << "mine";
    std::string error;
    ASSERT_TRUE(LayOutDataHome(home, error)) << error;
    EXPECT_EQ(CFileFacts::ReadBytes(home + "/Data/00000000.dbs"), "mine");
    EXPECT_FALSE(std::filesystem::exists(home + "/Data/00000000.dbo"));
    EXPECT_FALSE(std::filesystem::exists(home + "/Data/00000000.dbr"));
    EXPECT_FALSE(std::filesystem::exists(home + "/Logs"));
}

TEST_F(DataHomeTest, AnExistingLogFolderIsKeptAndDataIsAdded)
{
    // Logs/ alone does not count as laid out, so Data/ and its files are added while the old log
    // keeps its bytes.
    const std::string home = m_root + "/zolvane";
    std::filesystem::create_directories(home + "/Logs");
    std::ofstream(home + "/Logs/00000000.log", std::ios::binary) << "old\r\n";
    std::string error;
    ASSERT_TRUE(LayOutDataHome(home, error)) << error;
    EXPECT_EQ(CFileFacts::ReadBytes(home + "/Logs/00000000.log"), "old\r\n");
    EXPECT_EQ(CFileFacts::ReadBytes(home + "/Data/00000000.dbo"), std::string(144, '\0'));
}

TEST_F(DataHomeTest, AFolderThatCannotBeMadeIsAReason)
{
    // A regular file stands where a folder is needed, so making the folders below it must fail.
    std::ofstream(m_root + "/file") << "x";
    std::string error;
    EXPECT_FALSE(LayOutDataHome(m_root + "/file/zolvane", error));
    // The reason starts with the first folder that could not be made, which is the file itself,
    // followed by a colon and the system's text.
    EXPECT_EQ(error.rfind("Cannot create the folder " + m_root + "/file: ", 0), 0u) << error;
}

} // namespace
