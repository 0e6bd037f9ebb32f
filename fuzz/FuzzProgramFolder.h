#pragma once

#include "storage/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A private program folder with Data/ and Logs/, made once per fuzzing
// process and removed when it exits. It lies in /dev/shm where there is one
// (TMPDIR wins when set), so that the flushes of every save cost nothing.
inline std::string& FuzzProgramFolderPath()
{
    static std::string path;
    return path;
}

inline void UseFuzzProgramFolder()
{
    if (!FuzzProgramFolderPath().empty())
        return;
    const char* base = std::getenv("TMPDIR");
    std::error_code failure;
    if (base == nullptr)
        base = std::filesystem::is_directory("/dev/shm", failure) ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/zolvane-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    std::filesystem::create_directories(pattern + "/Data");
    std::filesystem::create_directories(pattern + "/Logs");
    FuzzProgramFolderPath() = pattern;
    SetProgramFolder(pattern);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(FuzzProgramFolderPath(), ignored);
    });
}

// Replaces the file at path by bytes, with the plain standard streams (not
// the code under test).
inline void WriteFuzzFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFuzzFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Ends the run as a finding when a property the target checks does not hold.
inline void RequireFuzz(bool holds, const char* target, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}
