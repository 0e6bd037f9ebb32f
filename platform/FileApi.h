#pragma once

#include <string>

// File operations the storage needs beyond the standard streams.
class CFileApi
{
public:
    enum class Replaced { yes, cannotCreate, cannotWrite };
    enum class Renamed { yes, targetExists, failed };

    // Writes bytes to a new file in the same folder as path, flushes it to
    // the disk and only then renames it over path, so that path holds either
    // its old content or the new one whole, never a part. With ownerOnly
    // the file is readable and writable by its owner alone. On failure the
    // reason is in error and path is untouched.
    static Replaced ReplaceFile(const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error);
    // Renames the file or folder from to to unless something has that name
    // already (targetExists; from stays). failed when the rename fails.
    static Renamed RenameNoReplace(const std::string& from, const std::string& to);
    // Flushes the folder that holds path to the disk, so that a file
    // created or renamed there stays after a crash. Best effort.
    static void SyncFolderOf(const std::string& path);
    // Writes all bytes to the open file fd, again after an interrupted
    // write; false when a write fails.
    static bool WriteAll(int fd, const std::string& bytes);
};
