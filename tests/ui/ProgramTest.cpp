// The program itself, started as a user starts it.
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "tests/ui/WindowFixture.h"

#include <QProcess>

#include <filesystem>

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

} // namespace
