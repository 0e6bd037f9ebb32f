#pragma once

#include <string>

// What a test reads back from a file it had the program write.
class CFileFacts
{
public:
    // The file's bytes; empty when it cannot be read.
    static std::string ReadBytes(const std::string& path);
    // The permission bits (07777) of the path itself, links not followed;
    // 0 when it does not exist.
    static unsigned ModeOf(const std::string& path);
};
