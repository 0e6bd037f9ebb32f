/*
 * Writes, renames and flushes files on POSIX so that a crash leaves either the old state or the
 * new one. ReplaceFile writes through WriteAll into a temporary file beside the target, renames it
 * over the target and then calls SyncFolderOf. RenameNoReplace lets the kernel refuse an existing
 * target and, where the file system cannot do that, falls back to a hard-link helper.
 */
#include "platform/FileApi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno when called, so it must come straight after the call that failed.
std::string Describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    // symlink_status counts a dangling link as existing; an error reads as not existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The rename for a file system that cannot refuse to replace: a hard link
// fails when the target exists, so a file is never replaced; a folder,
// which cannot be linked, is looked for first.
CFileApi::Renamed RenameNoReplaceByLink(const std::string& from, const std::string& to)
{
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0)
            return CFileApi::Renamed::yes;
        // The move is half done here: dropping the new name leaves from as the only name.
        unlink(to.c_str());
        return CFileApi::Renamed::failed;
    }
    // errno is tested before Exists runs, since Exists may change it.
    if (errno == EEXIST || Exists(to))
        return CFileApi::Renamed::targetExists;
    return std::rename(from.c_str(), to.c_str()) == 0 ? CFileApi::Renamed::yes : CFileApi::Renamed::failed;
}

} // namespace

CFileApi::Replaced CFileApi::ReplaceFile(const std::string& path, const std::string& bytes, bool ownerOnly,
                                         std::string& error)
{
    error.clear();
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = Describe("Cannot create a file beside", path);
        return Replaced::cannotCreate;
    }
    // mkstemp creates the file 0600, and fchmod then sets the wanted mode. fsync puts the bytes on
    // disk before the rename makes them visible.
    const bool written = fchmod(fd, ownerOnly ? 0600 : 0644) == 0 && CFileApi::WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!written)
        error = Describe("Cannot write", temporary);
    // A close error is recorded only when no earlier step failed, so the first reason is kept.
    if (close(fd) != 0 && written)
        error = Describe("Cannot write", temporary);
    if (!error.empty() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (error.empty())
            error = Describe("Cannot replace", path);
        unlink(temporary.c_str());
        return Replaced::cannotWrite;
    }
    SyncFolderOf(path);
    return Replaced::yes;
}

CFileApi::Renamed CFileApi::RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Renamed::yes;
    if (errno == EEXIST || errno == ENOTEMPTY)
        return Renamed::targetExists;
    if (errno == EINVAL || errno == ENOSYS)
        return RenameNoReplaceByLink(from, to);
    return Renamed::failed;
}

void CFileApi::SyncFolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool CFileApi::WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}
