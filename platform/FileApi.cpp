#include "platform/FileApi.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

void SyncFolder(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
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
    const bool written = fchmod(fd, ownerOnly ? 0600 : 0644) == 0 && CFileApi::WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!written)
        error = Describe("Cannot write", temporary);
    if (close(fd) != 0 && written)
        error = Describe("Cannot write", temporary);
    if (!error.empty() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (error.empty())
            error = Describe("Cannot replace", path);
        unlink(temporary.c_str());
        return Replaced::cannotWrite;
    }
    SyncFolder(path);
    return Replaced::yes;
}

bool CFileApi::RenameNoReplace(const std::string& from, const std::string& to)
{
    // A hard link fails when the target exists, so no file is ever replaced.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0)
            return true;
        unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST)
        return false;
    // A file system without hard links: check, then rename.
    std::error_code ignored;
    if (std::filesystem::exists(to, ignored))
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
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
