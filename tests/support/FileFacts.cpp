/*
 * Reads a whole file as raw bytes through a binary stream, and reads a path's permission bits
 * through lstat, so a symbolic link reports its own mode.
 */
#include "tests/support/FileFacts.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

std::string CFileFacts::ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

unsigned CFileFacts::ModeOf(const std::string& path)
{
    struct stat status
    {
    };
    if (lstat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}
