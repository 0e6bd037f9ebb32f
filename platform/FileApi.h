#pragma once

#include <string>

// File operations the storage needs beyond the standard streams.
class CFileApi
{
public:
    enum class Replaced { yes, cannotCreate, cannotWrite };

    // Writes bytes to a new file in the same folder as path, flushes it to
    // the disk and only then renames it over path, so that path holds either
    // its old content or the new one whole, never a part. With ownerOnly
    // the file is readable and writable by its owner alone. On failure the
    // reason is in error and path is untouched.
    static Replaced ReplaceFile(const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error);
    // Renames from to to unless to exists already; false when it exists or
    // the rename fails.
    static bool RenameNoReplace(const std::string& from, const std::string& to);
    // Writes all bytes to the open file fd, again after an interrupted
    // write; false when a write fails.
    static bool WriteAll(int fd, const std::string& bytes);
};
