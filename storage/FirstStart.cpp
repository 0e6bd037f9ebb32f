/*
 * Lays out a fresh data home on a user's first start: the home folder and its parents, Logs/, and
 * a Data/ folder holding the three databases. LayOutUserDataHome acts only when the resolved data
 * home is the user's data folder. LayOutDataHome fills Data/ under a unique temporary name,
 * renames it into place without replacing anything, then removes what is left of the temporary
 * folder. Describe builds error texts from errno, so each failing call must be the last to set
 * errno before it.
 */
#include "storage/FirstStart.h"

#include "platform/FileApi.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/SettingsRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kFileMode = 0644;

std::string Describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Makes folder unless it is there already.
bool MakeFolder(const std::string& folder, std::string& error)
{
    if (mkdir(folder.c_str(), kFolderMode) == 0)
        return true;
    // is_directory may change errno, so mkdir's reason is saved and restored for the message. An
    // existing folder, EEXIST included, counts as success.
    const int reason = errno;
    std::error_code ignored;
    if (std::filesystem::is_directory(folder, ignored))
        return true;
    errno = reason;
    error = Describe("Cannot create the folder", folder);
    return false;
}

// Makes folder and every missing folder above it; existing ones are left
// as they are.
bool MakeFolders(const std::string& folder, std::string& error)
{
    std::filesystem::path made;
    // Each component is appended and made in turn: "/a/b" tries "/", "/a" and "/a/b", and existing
    // ones pass through MakeFolder's directory test.
    for (const auto& part : std::filesystem::path(folder)) {
        made /= part;
        if (!MakeFolder(made.string(), error))
            return false;
    }
    return true;
}

// Creates a new file with exactly this mode and content; an existing file
// is left alone and fails.
bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode, std::string& error)
{
    // O_EXCL makes an existing file fail instead of being reused, and O_NOFOLLOW refuses a
    // symbolic link at the path.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = Describe("Cannot create", path);
        return false;
    }
    // fchmod sets the exact mode, because the mode given to open is reduced by the umask. fsync
    // writes the content to disk before the folder is renamed into place.
    const bool written = fchmod(fd, mode) == 0 && CFileApi::WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!written)
        error = Describe("Cannot write", path);
    // A close failure is reported only when everything before it worked, so the text of an earlier
    // write error is kept.
    if (close(fd) != 0 && written) {
        error = Describe("Cannot write", path);
        return false;
    }
    return written;
}

bool FillDataFolder(const std::string& folder, std::string& error)
{
    return WriteNewFile(folder + "/" + kSettingsFileName, EmptySettingsBytes(), kFileMode, error) &&
           WriteNewFile(folder + "/" + kAccountsFileName, "", kPrivateFileMode, error) &&
           WriteNewFile(folder + "/" + kRulesFileName, "", kFileMode, error);
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    // symlink_status does not follow links, so even a dangling link named Data counts as present
    // and stops the layout.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace

std::string EmptySettingsBytes()
{
    CSettingsRecord record;
    std::memset(&record, 0, sizeof record);
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

bool LayOutUserDataHome(std::string& error)
{
    const std::string home = GetDataHome();
    if (home != GetUserDataHome())
        return true;
    return LayOutDataHome(home, error);
}

bool LayOutDataHome(const std::string& home, std::string& error)
{
    const std::string data = home + "/Data";
    if (Exists(data))
        return true;
    if (!MakeFolders(home, error) || !MakeFolder(home + "/Logs", error))
        return false;
    // mkdtemp replaces the six X characters with a unique suffix and creates the folder with mode
    // 0700.
    std::string temporary = home + "/.Data-XXXXXX";
    if (mkdtemp(temporary.data()) == nullptr) {
        error = Describe("Cannot create a folder in", home);
        return false;
    }
    bool done = FillDataFolder(temporary, error);
    if (done) {
        // Data/ made meanwhile by another start is as good as ours.
        const CFileApi::Renamed moved = CFileApi::RenameNoReplace(temporary, data);
        if (moved == CFileApi::Renamed::failed)
            error = Describe("Cannot rename " + temporary + " to", data);
        // Any outcome but failed counts as done, including a Data/ that appeared before the
        // rename. Only a rename that actually happened has its parent folder synced.
        done = moved != CFileApi::Renamed::failed;
        if (moved == CFileApi::Renamed::yes)
            CFileApi::SyncFolderOf(data);
    }
    std::error_code ignored;
    // After a rename the temporary name is gone and this does nothing; otherwise it removes the
    // partly or wholly filled folder.
    std::filesystem::remove_all(temporary, ignored);
    return done;
}
