/*
 * Checks CFileApi::RenameNoReplace in a fresh temporary folder for each test. A file or folder
 * moves when the target name is free, nothing moves or is overwritten when the name is taken, and
 * a missing source fails. SetUp makes the folder, Path and WriteFile build and fill entries inside
 * it, and TearDown removes it with everything in it, so tests share no files.
 */
#include "platform/FileApi.h"
#include "tests/support/FileFacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class FileApiRename : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-fileapi-XXXXXX").string();
        // mkdtemp replaces the XXXXXX ending in place and creates the folder, so each run gets its
        // own name. A null result means no folder exists, and the test stops.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is flushed and closed at the end of the statement, so the bytes are
        // on disk before the next line runs.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::string m_root;
};

TEST_F(FileApiRename, FileAndFolderMoveToAFreeName)
{
    WriteFile("log", "old lines");
    std::filesystem::create_directory(Path("filled"));
    WriteFile("filled/settings", "record");

    EXPECT_EQ(CFileApi::RenameNoReplace(Path("log"), Path("log-2026")), CFileApi::Renamed::yes);
    EXPECT_EQ(CFileApi::RenameNoReplace(Path("filled"), Path("Data")), CFileApi::Renamed::yes);

    EXPECT_FALSE(std::filesystem::exists(Path("log")));
    EXPECT_EQ(CFileFacts::ReadBytes(Path("log-2026")), "old lines");
    EXPECT_FALSE(std::filesystem::exists(Path("filled")));
    EXPECT_EQ(CFileFacts::ReadBytes(Path("Data/settings")), "record");
}

TEST_F(FileApiRename, NothingIsReplacedWhenTheNameIsTaken)
{
    WriteFile("log", "new");
    WriteFile("taken", "kept");
    std::filesystem::create_directory(Path("filled"));
    std::filesystem::create_directory(Path("Data"));
    WriteFile("Data/mine", "kept too");

    // targetExists comes back whether the taken name is a file, a folder with contents or an empty
    // folder. The checks at the end show that sources and targets are unchanged.
    EXPECT_EQ(CFileApi::RenameNoReplace(Path("log"), Path("taken")), CFileApi::Renamed::targetExists);
    EXPECT_EQ(CFileApi::RenameNoReplace(Path("filled"), Path("Data")), CFileApi::Renamed::targetExists);
    // An empty folder of that name is taken as well.
    std::filesystem::create_directory(Path("Empty"));
    EXPECT_EQ(CFileApi::RenameNoReplace(Path("filled"), Path("Empty")), CFileApi::Renamed::targetExists);

    EXPECT_EQ(CFileFacts::ReadBytes(Path("log")), "new");
    EXPECT_EQ(CFileFacts::ReadBytes(Path("taken")), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(Path("filled")));
    EXPECT_EQ(CFileFacts::ReadBytes(Path("Data/mine")), "kept too");
}

TEST_F(FileApiRename, MissingSourceFails)
{
    // A missing source gives failed, not targetExists, and leaves no target behind.
    EXPECT_EQ(CFileApi::RenameNoReplace(Path("absent"), Path("target")), CFileApi::Renamed::failed);
    EXPECT_FALSE(std::filesystem::exists(Path("target")));
}

} // namespace
