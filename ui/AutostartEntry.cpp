/*
 * Writes the freedesktop autostart entry that starts the program at logon or, with autostart off,
 * an entry marked hidden and disabled. Command builds the quoted program path from the preference
 * bits, and Write uses it only to check the length limit and to decide whether the entry is
 * enabled. ExecValue builds the same command with the escapes the Exec key needs. Write puts the
 * entry into a temporary file beside the target and renames it over the target only after a
 * successful flush, so a failed write leaves any earlier entry as it was.
 */
#include "ui/AutostartEntry.h"

#include "storage/Folders.h"
#include "storage/SettingsRecord.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Inside a quoted argument of Exec these characters are escaped.
bool NeedsArgumentEscape(char c)
{
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

std::string ConfigFolder()
{
    // XDG_CONFIG_HOME counts only when it is an absolute path; when it is unset, empty or
    // relative, the folder is $HOME/.config.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

} // namespace

std::string CAutostartEntry::EntryPath()
{
    return ConfigFolder() + "/autostart/" + kFileName;
}

std::string CAutostartEntry::Command(std::uint32_t preferences)
{
    if ((preferences & PREF_AUTOSTART) == 0)
        return {};
    std::string command = "\"" + GetProgramFolder() + "/" + kProgramName + "\"";
    if ((preferences & PREF_START_IN_TRAY) != 0)
        command += " /tray";
    return command;
}

std::string CAutostartEntry::ExecValue(std::uint32_t preferences)
{
    if ((preferences & PREF_AUTOSTART) == 0)
        return {};
    // The path as one quoted argument, then the key's own escapes: every
    // backslash doubled, a percent sign doubled (it would start a field code).
    std::string argument;
    // Example: the folder /opt/a$b gives the argument /opt/a\$b/zolvane, and the second pass below
    // doubles its backslash, so Exec holds "/opt/a\\$b/zolvane".
    for (const char c : GetProgramFolder() + "/" + kProgramName) {
        if (NeedsArgumentEscape(c))
            argument += '\\';
        argument += c;
    }
    std::string exec = "\"" + argument + "\"";
    if ((preferences & PREF_START_IN_TRAY) != 0)
        exec += " /tray";
    std::string value;
    for (const char c : exec) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

bool CAutostartEntry::Write(std::uint32_t preferences)
{
    const std::string command = Command(preferences);
    // The limit is checked on the unescaped command, so escapes added by ExecValue do not count
    // toward it; an empty command (autostart off) always passes.
    if (command.size() > kMaxCommandLength)
        return false;
    const bool enabled = !command.empty();
    const std::filesystem::path path = EntryPath();
    std::error_code error;
    // Creating the autostart folder also succeeds when the folder already exists.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return false;
    // Writing to a ".new" sibling first and renaming it afterwards means the entry is never seen
    // half written.
    const std::filesystem::path temporary = path.string() + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            return false;
        file << "[Desktop Entry]\n"
             << "Type=Application\n"
             << "Name=Zolvane\n"
             << "Comment=Cleans POP3 mailboxes\n"
             << "Exec=" << ExecValue(preferences) << "\n"
             << "Terminal=false\n"
             << "Hidden=" << (enabled ? "false" : "true") << "\n"
             << "X-GNOME-Autostart-enabled=" << (enabled ? "true" : "false") << "\n";
        // The stream closes at the end of this block, before the rename.
        if (!file.flush())
            return false;
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // On a failed rename the temporary file is removed, and the function returns false whether
        // or not the removal succeeds.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
