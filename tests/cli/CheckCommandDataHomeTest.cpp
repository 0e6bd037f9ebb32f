// zolvane-check copied out of the build's program folder, as an installed
// program: it keeps its data in the user's data folder, lays that out on the
// first run, and still uses a Data/ folder beside it or the folder --home
// gives.
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "tests/support/FileFacts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The test process's own environment, from which Run builds the child's.
extern char** environ;

namespace {

struct Outcome
{
    // Stays -1 when the spawn or wait fails or the child ends by a signal rather than exit.
    int status = -1;
    std::string out;
    std::string err;
};

class CheckCommandDataHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-check-home-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so each test gets a fresh root of its own.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // bin holds the copied program, run serves as XDG_RUNTIME_DIR and home as HOME.
        for (const char* folder : {"/bin", "/run", "/home"})
            std::filesystem::create_directories(m_root + folder);
        m_program = m_root + "/bin/zolvane-check";
        std::filesystem::copy_file(ZOLVANE_CHECK_PATH, m_program);
        // owner_all makes the copy executable by its owner.
        std::filesystem::permissions(m_program, std::filesystem::perms::owner_all);
        // XDG_DATA_HOME points at a folder that does not exist yet, so a test can tell whether the
        // program created it.
        m_environment = {
            {"XDG_RUNTIME_DIR", m_root + "/run"}, {"XDG_DATA_HOME", m_root + "/xdg"}, {"HOME", m_root + "/home"}};
    }
    void TearDown() override
    {
        // Clears any program folder a test set for the storage functions before the root it points
        // into is removed.
        SetProgramFolder("");
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Runs the copy with the test's variables in place of the caller's.
    Outcome Run(std::vector<std::string> arguments = {}) const
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // The caller's XDG_DATA_HOME is always dropped, so erasing it from m_environment
            // leaves the child without it rather than with the caller's value.
            if (m_environment.count(text.substr(0, text.find('='))) == 0 && text.rfind("XDG_DATA_HOME=", 0) != 0)
                environment.push_back(text);
        }
        for (const auto& [name, value] : m_environment)
            environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // argv[0] is the copied program's path, ahead of the test's arguments.
        arguments.insert(arguments.begin(), m_program);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Both streams go to files under the root, truncated on every run, and are read back after
        // the wait.
        posix_spawn_file_actions_addopen(&files, 1, (m_root + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, (m_root + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        Outcome outcome;
        int status = 0;
        if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            outcome.status = WEXITSTATUS(status);
        outcome.out = CFileFacts::ReadBytes(m_root + "/stdout");
        outcome.err = CFileFacts::ReadBytes(m_root + "/stderr");
        return outcome;
    }

    // A folder with Data/ (an empty settings database) and Logs/.
    static void MakeProgramFolder(const std::string& folder)
    {
        std::filesystem::create_directories(folder + "/Data");
        std::filesystem::create_directories(folder + "/Logs");
        // 144 zero bytes make one all-zero settings record, the size CSettingsRecord asserts.
        std::ofstream(folder + "/Data/00000000.dbo", std::ios::binary) << std::string(144, '\0');
    }

    std::string m_root;
    std::string m_program;
    std::map<std::string, std::string> m_environment;
};

TEST_F(CheckCommandDataHome, TheFirstRunLaysOutTheUsersDataFolderAndFindsNoAccount)
{
    // Nothing exists under the root yet, so this run must create the data folder below
    // XDG_DATA_HOME.
    const Outcome first = Run();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const std::string home = m_root + "/xdg/zolvane";
    EXPECT_EQ(CFileFacts::ReadBytes(home + "/Data/00000000.dbo"), std::string(144, '\0'));
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/Data/00000000.dbs"));
    EXPECT_EQ(std::filesystem::file_size(home + "/Data/00000000.dbs"), 0u);
    // Mode 0600 keeps this file readable by its owner only; it is empty because no account exists.
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Data/00000000.dbs"), 0600u);
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/Data/00000000.dbr"));
    // The created folders are 0700, private to the owner.
    EXPECT_EQ(CFileFacts::ModeOf(home), 0700u);
    EXPECT_EQ(CFileFacts::ModeOf(home + "/Data"), 0700u);
    // The check's log went there too, and nothing was put beside the program.
    EXPECT_TRUE(std::filesystem::exists(home + "/Logs/00000000.log"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/bin/Data"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/bin/Logs"));

    // The next run finds the same empty data.
    const Outcome unknown = Run({"--account", "5"});
    // Exit status 2 marks an account number that is not in the data.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "No account numbered 5\n");
}

TEST_F(CheckCommandDataHome, TheAccountsAreReadFromTheUsersDataFolder)
{
    ASSERT_EQ(Run().status, 0);
    // Points the storage functions at the folder the first run created, so TransferAccounts writes
    // where the program reads.
    SetProgramFolder(m_root + "/xdg/zolvane");
    CAccountList accounts;
    accounts.push_back(CAccount::CreateNew(7));
    std::strcpy(accounts[0]->m_szTitle, "Mine");
    std::string error;
    ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
    const Outcome outcome = Run({"--account", "7"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The test sets no options on account 7, so the check skips it and still exits 0.
    EXPECT_EQ(outcome.err, "Account 7 ('Mine') does not use message deletion rules: skipped\n");
}

TEST_F(CheckCommandDataHome, WithoutXdgDataHomeTheFolderIsInTheHomeFolder)
{
    // Removed here and dropped from the caller's environment in Run, so the child has no
    // XDG_DATA_HOME at all.
    m_environment.erase("XDG_DATA_HOME");
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(std::filesystem::exists(m_root + "/home/.local/share/zolvane/Data/00000000.dbo"));
    // The missing .local folder is created 0700 too.
    EXPECT_EQ(CFileFacts::ModeOf(m_root + "/home/.local"), 0700u);
    EXPECT_FALSE(std::filesystem::exists(m_root + "/xdg"));
}

TEST_F(CheckCommandDataHome, ADataFolderBesideTheProgramIsStillUsed)
{
    // With Data/ beside the copy, the program logs there and leaves XDG_DATA_HOME untouched.
    MakeProgramFolder(m_root + "/bin");
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(std::filesystem::exists(m_root + "/bin/Logs/00000000.log"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/xdg"));
}

TEST_F(CheckCommandDataHome, TheHomeOptionWins)
{
    MakeProgramFolder(m_root + "/given");
    // --home takes precedence over both the folder beside the program and XDG_DATA_HOME.
    const Outcome outcome = Run({"--home", m_root + "/given"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(std::filesystem::exists(m_root + "/given/Logs/00000000.log"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/xdg"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/bin/Data"));
}

TEST_F(CheckCommandDataHome, AnExistingDataFolderWithoutSettingsIsRefused)
{
    // A Data folder without a settings file is not filled in: the run fails with status 2 and the
    // folder stays empty.
    std::filesystem::create_directories(m_root + "/xdg/zolvane/Data");
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "Problem opening Database. Please check your Data folder\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_root + "/xdg/zolvane/Data"));
}

TEST_F(CheckCommandDataHome, ADryRunLaysOutNothing)
{
    // A dry run creates no folder, so it finds no database and fails with the open error.
    const Outcome outcome = Run({"--dry-run"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "Problem opening Database. Please check your Data folder\n");
    EXPECT_FALSE(std::filesystem::exists(m_root + "/xdg"));
}

} // namespace
