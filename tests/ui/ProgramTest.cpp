// The program itself, started as a user starts it.
#include "platform/InstanceLock.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "tests/ui/WindowFixture.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

class ProgramTest : public WindowFixture
{
protected:
    // The program copied into the test's folder, so that it finds the
    // folder's Data/ and Logs/ beside itself.
    QString InstallProgram()
    {
        const std::string target = m_home + "/zolvane";
        std::error_code error;
        std::filesystem::create_hard_link(ZOLVANE_PROGRAM_PATH, target, error);
        if (error)
            std::filesystem::copy_file(ZOLVANE_PROGRAM_PATH, target, error);
        EXPECT_FALSE(error) << error.message();
        return QString::fromStdString(target);
    }

    // The process catches SIGTERM (its handler is in place).
    static bool CatchesTerm(qint64 pid)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0)
                return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1U) != 0;
        }
        return false;
    }
};

// A start that shows a box before the window runs, and how it ends.
struct BoxedStart
{
    const char* m_szWhat;
    std::function<void()> m_prepare;
    int m_nExitCode;
};

TEST_F(ProgramTest, TheEndOfTheSessionEndsTheProgramInOrder)
{
    CAccountList accounts;
    accounts.push_back(MakeAccount(1, "One"));
    accounts.push_back(MakeAccount(2, "Two"));
    WriteAccounts(accounts);
    WriteSettings(0, 77);
    QProcess program;
    program.start(InstallProgram(), {QStringLiteral("/tray")});
    ASSERT_TRUE(program.waitForStarted());
    // The log file is made (or set aside) once the window is up.
    ASSERT_TRUE(WaitFor([] { return FileExists(GetLogFolder() + "00000000.log"); }));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The first account was selected in place of the missing one, and saved.
    EXPECT_EQ(ReadSettings().m_nLastAccountId, 1U);
    EXPECT_EQ(ReadAccounts().size(), 2U);
}

TEST_F(ProgramTest, TheEndOfTheSessionEndsAStartHeldByABox)
{
    auto running = std::make_unique<CInstanceLock>();
    const BoxedStart starts[] = {
        {"Zolvane is already running", [&running] { ASSERT_TRUE(running->Acquire()); }, 2},
        {"Problem opening Database. Please check your Data folder",
         [&running] {
             running.reset();
             std::filesystem::remove(GetDataFolder() + kSettingsFileName);
         },
         2},
        // The accounts and rules databases are missing: two boxes, then the
        // window would open.
        {"Problem Opening Database - ", [this] { WriteSettings(0, 0); }, 0},
    };
    const QString program = InstallProgram();
    for (const BoxedStart& start : starts) {
        start.m_prepare();
        QProcess process;
        process.start(program);
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(WaitFor([&process] { return CatchesTerm(process.processId()); })) << start.m_szWhat;
        // Time enough for the box to come up.
        QTest::qWait(300);
        process.terminate();
        const bool ended = process.waitForFinished(10000);
        EXPECT_TRUE(ended) << start.m_szWhat;
        if (!ended) {
            process.kill();
            process.waitForFinished();
            continue;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << start.m_szWhat;
        EXPECT_EQ(process.exitCode(), start.m_nExitCode) << start.m_szWhat;
    }
}

} // namespace
