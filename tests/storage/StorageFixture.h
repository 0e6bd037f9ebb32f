/*
 * Gives each storage test a fresh folder under the system temp directory with Data and Logs
 * inside. SetUp makes it the program folder, and TearDown unsets it and deletes the folder.
 * ReadBytes and WriteBytes let a test inspect or plant a file's raw contents.
 */
#pragma once

#include "storage/Folders.h"
#include "tests/support/FileFacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// A private program folder with Data/ and Logs/ for each test.
class StorageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-storage-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so afterwards pattern names the folder it created.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
        std::filesystem::create_directories(m_home + "/Data");
        std::filesystem::create_directories(m_home + "/Logs");
        SetProgramFolder(m_home);
    }

    void TearDown() override
    {
        SetProgramFolder("");
        std::filesystem::remove_all(m_home);
    }

    static std::string ReadBytes(const std::string& path) { return CFileFacts::ReadBytes(path); }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_home;
};
