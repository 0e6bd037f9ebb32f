#include "storage/Folders.h"

#include <filesystem>
#include <mutex>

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

std::string ExecutableFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error).string();
    return program.parent_path().string();
}

} // namespace

std::string GetProgramFolder()
{
    {
        std::lock_guard<std::mutex> guard(HomeLock());
        if (!HomeFolder().empty())
            return HomeFolder();
    }
    return ExecutableFolder();
}

std::string GetDataFolder()
{
    return GetProgramFolder() + "/Data/";
}

std::string GetLogFolder()
{
    return GetProgramFolder() + "/Logs/";
}

void SetProgramFolder(const std::string& folder)
{
    std::string trimmed = folder;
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
