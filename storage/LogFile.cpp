/*
 * Manages the session log in the log folder. It appends text with CR LF line ends, sets an
 * oversized log aside under a dated name, and clears the log, optionally saving a copy first.
 * ExtensionStart is shared by the naming and copying steps, so the date stamp, any "_N" counter
 * and an added ".log" all go where the file name's extension starts.
 */
#include "storage/LogFile.h"

#include "platform/FileApi.h"
#include "storage/Folders.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kLogFileName = "00000000.log";
constexpr const char* kDateStamp = "_%Y_%m_%d_%I%M";
// How many logs set aside under the same dated name are told apart.
constexpr int kMaxSameNamedLogs = 1000;

// Where the extension of the path's file name begins: its first "." after
// the first character of the name; the end of the path when there is none.
std::size_t ExtensionStart(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The search starts one character past the start of the name, so a leading dot is not an
    // extension: "/l/.log" has none, and "a.tar.gz" splits before ".tar".
    const auto dot = path.find('.', nameStart + 1);
    return dot == std::string::npos ? path.size() : dot;
}

std::string WithCrLf(const std::string& text)
{
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // Every line feed gets a CR before it; the reserve allows for one line feed per 16
        // characters.
        if (c == '\n')
            converted.push_back('\r');
        converted.push_back(c);
    }
    return converted;
}

} // namespace

std::string GetLogPath()
{
    return GetLogFolder() + kLogFileName;
}

void AppendToFile(const std::string& path, const std::string& text, bool append)
{
    if (!append)
        return;
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file.is_open())
        return;
    const std::string bytes = WithCrLf(text);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DatedLogName(const std::string& path, const CDateTime& now)
{
    std::string name = path;
    name.insert(ExtensionStart(path), now.Format(kDateStamp));
    return name;
}

void RotateLogFile(const std::string& path, unsigned limitKB, const CDateTime& now)
{
    {
        // Opening for append creates a missing log without changing an existing one; the scope
        // closes it before its size is read.
        std::ofstream create(path, std::ios::binary | std::ios::app);
        if (!create.is_open())
            return;
    }
    std::error_code error;
    const auto length = std::filesystem::file_size(path, error);
    // Sizes are compared in whole KB: with limit 50, 52223 bytes give 50 and the log is kept,
    // while 52224 bytes give 51 and it rotates.
    if (error || length / 1024 <= limitKB)
        return;
    const std::string dated = DatedLogName(path, now);
    // The counter goes at the stamped name's extension start, after the stamp, giving "..._N.log".
    // Up to 1001 names are tried (no counter, then 1 to 1000); when all exist, the log is left as
    // is.
    const std::size_t insertAt = ExtensionStart(dated);
    for (int copy = 0; copy <= kMaxSameNamedLogs; ++copy) {
        std::string target = dated;
        if (copy > 0)
            target.insert(insertAt, "_" + std::to_string(copy));
        if (FileExists(target))
            continue;
        CFileApi::RenameNoReplace(path, target);
        return;
    }
}

bool ClearLogFile(const std::string& path, const std::string& copyPath, std::string& error)
{
    error.clear();
    if (!copyPath.empty() && FileExists(path)) {
        std::string target = copyPath;
        if (ExtensionStart(target) == target.size())
            target += ".log";
        std::error_code copyError;
        // An existing file at the target is overwritten.
        std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, copyError);
        if (copyError) {
            error = "The log file could not be saved as " + target + ".\n" + copyError.message() +
                    "\nThe log has not been cleared.";
            return false;
        }
    }
    std::error_code removeError;
    // A missing log gives no error, so clearing an absent log returns true.
    std::filesystem::remove(path, removeError);
    if (removeError) {
        error = "The log file " + path + " could not be deleted.\n" + removeError.message();
        return false;
    }
    return true;
}
