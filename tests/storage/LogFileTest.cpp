/*
 * Tests the log file kept in the fixture's Logs folder. AppendToFile adds text with every line
 * feed stored as CR LF, and writes nothing when its flag is false or the folder is missing.
 * RotateLogFile renames a log that has grown past the limit to a name carrying the time, never
 * over an earlier file, and creates an empty log when there is none. ClearLogFile copies the log
 * to a chosen name before deleting it, and keeps the log when the copy fails.
 */
#include "storage/LogFile.h"
#include "tests/storage/StorageFixture.h"

namespace {

// Rotated names show this time as 0330, on a 12-hour clock, which lets two different times give
// the same name below.
const CDateTime kRotationTime = CDateTime::FromParts(2004, 5, 12, 15, 30);

class LogFileTest : public StorageFixture
{
};

} // namespace

TEST_F(LogFileTest, AppendsWithEveryLineFeedStoredAsCrLf)
{
    const std::string path = GetLogPath();
    EXPECT_EQ(path, m_home + "/Logs/00000000.log");
    AppendToFile(path, "a\nb", true);
    AppendToFile(path, "\nConnected\n", true);
    // With false the text is not written at all.
    AppendToFile(path, "ignored", false);
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\nConnected\r\n");
}

TEST_F(LogFileTest, MissingLogFolderFailsSilently)
{
    std::filesystem::remove_all(GetLogFolder());
    AppendToFile(GetLogPath(), "text\n", true);
    EXPECT_FALSE(FileExists(GetLogPath()));
}

TEST_F(LogFileTest, RotatesOnlyPastFiftyKilobytes)
{
    const std::string path = GetLogPath();
    const std::string rotated = m_home + "/Logs/00000000_2004_05_12_0330.log";
    // One byte under the rotation point, so nothing happens.
    WriteBytes(path, std::string(52223, 'x'));
    RotateLogFile(path, kLogRotationLimitKB, kRotationTime);
    EXPECT_EQ(std::filesystem::file_size(path), 52223u);
    EXPECT_FALSE(FileExists(rotated));

    // At 52224 bytes the log is renamed whole and no new log is made in its place.
    WriteBytes(path, std::string(52224, 'y'));
    RotateLogFile(path, kLogRotationLimitKB, kRotationTime);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ReadBytes(rotated), std::string(52224, 'y'));
}

TEST_F(LogFileTest, MissingLogIsCreatedEmpty)
{
    RotateLogFile(GetLogPath(), kLogRotationLimitKB, kRotationTime);
    ASSERT_TRUE(FileExists(GetLogPath()));
    EXPECT_EQ(std::filesystem::file_size(GetLogPath()), 0u);
}

TEST_F(LogFileTest, FolderWithADotRotatesIntoTheFileName)
{
    const std::string dotted = m_home + "/Mail.Tools";
    std::filesystem::create_directories(dotted + "/Logs");
    SetProgramFolder(dotted);
    WriteBytes(GetLogPath(), std::string(60000, 'z'));
    // 60000 bytes is past the limit; the time goes into the log file's own name and not at the dot
    // in the folder's name.
    RotateLogFile(GetLogPath(), kLogRotationLimitKB, kRotationTime);
    EXPECT_FALSE(FileExists(GetLogPath()));
    EXPECT_TRUE(FileExists(dotted + "/Logs/00000000_2004_05_12_0330.log"));
}

TEST_F(LogFileTest, EarlierLogOfTheSameMinuteSurvives)
{
    const std::string earlier = m_home + "/Logs/00000000_2004_05_12_0330.log";
    WriteBytes(earlier, "earlier log");
    // Twelve hours later the clock shows the same time.
    WriteBytes(GetLogPath(), std::string(60000, '1'));
    // The first rotation finds the plain name already taken and adds _1; the next one adds _2.
    RotateLogFile(GetLogPath(), kLogRotationLimitKB, CDateTime::FromParts(2004, 5, 12, 3, 30));
    WriteBytes(GetLogPath(), std::string(60000, '2'));
    RotateLogFile(GetLogPath(), kLogRotationLimitKB, kRotationTime);
    EXPECT_EQ(ReadBytes(earlier), "earlier log");
    EXPECT_EQ(ReadBytes(m_home + "/Logs/00000000_2004_05_12_0330_1.log"), std::string(60000, '1'));
    EXPECT_EQ(ReadBytes(m_home + "/Logs/00000000_2004_05_12_0330_2.log"), std::string(60000, '2'));
    EXPECT_FALSE(FileExists(GetLogPath()));
}

TEST_F(LogFileTest, ClearingCopiesFirstAndKeepsTheLogWhenTheCopyFails)
{
    const std::string log = GetLogPath();
    WriteBytes(log, "line\r\n");
    std::string error;
    // ".log" is added to a copy name that has no extension; a folder that does not exist makes the
    // copy fail, and the log stays as it was.
    EXPECT_FALSE(ClearLogFile(log, m_home + "/no-such-folder/saved", error));
    EXPECT_NE(error.find("no-such-folder/saved.log"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(log), "line\r\n");

    const std::string dotted = m_home + "/copies.d";
    std::filesystem::create_directories(dotted);
    EXPECT_TRUE(ClearLogFile(log, dotted + "/saved", error)) << error;
    EXPECT_EQ(ReadBytes(dotted + "/saved.log"), "line\r\n");
    EXPECT_FALSE(FileExists(log));

    WriteBytes(log, "again");
    // A name that already has an extension is used as it stands.
    EXPECT_TRUE(ClearLogFile(log, m_home + "/kept.txt", error));
    EXPECT_EQ(ReadBytes(m_home + "/kept.txt"), "again");
    WriteBytes(log, "no copy");
    // An empty name deletes the log without making a copy.
    EXPECT_TRUE(ClearLogFile(log, "", error));
    EXPECT_FALSE(FileExists(log));
}

TEST_F(LogFileTest, FoldersSitBesideTheProgramUnlessAHomeIsSet)
{
    EXPECT_EQ(GetDataFolder(), m_home + "/Data/");
    EXPECT_EQ(GetLogFolder(), m_home + "/Logs/");
    SetProgramFolder("");
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    // Beside the program when its folder holds Data/ (as the build's bin/
    // does), else in the user's data folder.
    std::error_code error;
    // create_directory reports whether it made the folder; a folder that was already there is left
    // in place, and only the first checks run.
    const bool made = std::filesystem::create_directory(own + "/Data", error);
    EXPECT_EQ(GetProgramFolder(), own);
    EXPECT_EQ(GetDataFolder(), own + "/Data/");
    if (made) {
        std::filesystem::remove(own + "/Data", error);
        // With Data/ removed, the folder is chosen again on this call and is now the user's data
        // home.
        EXPECT_EQ(GetDataFolder(), GetUserDataHome() + "/Data/");
    }
}
