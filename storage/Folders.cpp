/*
 * Works out the program folder and the data home that holds Data/ and Logs/. A folder set through
 * SetProgramFolder is kept in a mutex-guarded static and overrides both. Otherwise the program
 * folder comes from /proc/self/exe, and ChooseDataHome picks the data home: a Data/ folder beside
 * the program if there is one, else the user's XDG data folder. Every getter recomputes on each
 * call, so a later SetProgramFolder takes effect on the next call.
 */
#include "storage/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex& HomeLock()
{
    static std::mutex lock;
    return lock;
}

std::string& HomeFolder()
{
    static std::string folder;
    return folder;
}

// The folder set in place of the program's own; empty when none is.
std::string SetFolder()
{
    std::lock_guard<std::mutex> guard(HomeLock());
    return HomeFolder();
}

std::string ExecutableFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the working folder is used instead; if that also fails, the
    // result is empty.
    if (error)
        return std::filesystem::current_path(error).string();
    return program.parent_path().string();
}

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// $HOME when it is absolute, else the password database's entry.
std::string UserHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it gives no limit, and 16384 bytes are used in that case.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        !IsAbsolute(found->pw_dir))
        return {};
    return found->pw_dir;
}

} // namespace

std::string GetProgramFolder()
{
    const std::string set = SetFolder();
    return set.empty() ? ExecutableFolder() : set;
}

std::string GetDataHome()
{
    const std::string set = SetFolder();
    return set.empty() ? ChooseDataHome(ExecutableFolder()) : set;
}

std::string GetDataFolder()
{
    return GetDataHome() + "/Data/";
}

std::string GetLogFolder()
{
    return GetDataHome() + "/Logs/";
}

std::string ChooseDataHome(const std::string& programFolder)
{
    std::error_code error;
    if (std::filesystem::is_directory(programFolder + "/Data", error))
        return programFolder;
    const std::string user = GetUserDataHome();
    return user.empty() ? programFolder : user;
}

std::string GetUserDataHome()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (IsAbsolute(dataHome)) {
        base = dataHome;
    } else {
        const std::string home = UserHomeFolder();
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    // Trailing slashes are cut, but a lone "/" is kept: "/x/" gives "/x/zolvane", and "/" gives
    // "/zolvane" rather than "//zolvane".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return (base == "/" ? "" : base) + "/" + kUserDataFolderName;
}

void SetProgramFolder(const std::string& folder)
{
    std::string trimmed = folder;
    // Trimmed the same way as in GetUserDataHome, so paths built by appending "/Data/" get no
    // double slash.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    std::lock_guard<std::mutex> guard(HomeLock());
    HomeFolder() = trimmed;
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}
