#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starting the program with the user's logon: the freedesktop autostart
// entry, written where the program on Windows wrote its Run value
// "OrbZolvane". The entry's command is the program's quoted path, followed
// by "/tray" when the program is to start hidden.
class CAutostartEntry
{
public:
    static constexpr const char* kFileName = "OrbZolvane.desktop";
    static constexpr const char* kProgramName = "zolvane";
    // Longer commands are not written (the limit of the Run value).
    static constexpr std::size_t kMaxCommandLength = 254;

    // $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart) + kFileName.
    static std::string EntryPath();
    // The command for the preference bits: empty when PREF_AUTOSTART is
    // clear; otherwise a double quote, the program folder, "/zolvane", a
    // double quote, and " /tray" when PREF_START_IN_TRAY is set too.
    static std::string Command(std::uint32_t preferences);
    // Writes the entry for the preference bits (with autostart off, an entry
    // that starts nothing). False when nothing was written: a command longer
    // than kMaxCommandLength, or a folder or file that cannot be written.
    static bool Write(std::uint32_t preferences);
    // The Exec value of the entry: the command, its path escaped as the
    // desktop entry format asks; empty when PREF_AUTOSTART is clear.
    static std::string ExecValue(std::uint32_t preferences);
};
