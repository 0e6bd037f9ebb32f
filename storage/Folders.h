#pragma once

#include <string>

// Where the program is and where it keeps its files. The program folder
// holds the program file; the data home holds Data/ and Logs/. The data
// home is the program folder itself when that holds a Data/ folder (a
// portable folder, the build tree) or when a folder was set in its place
// (zolvane-check --home); otherwise it is the user's data folder,
// $XDG_DATA_HOME/zolvane.

// The name of the program's folder inside the user's data folder.
inline constexpr const char* kUserDataFolderName = "zolvane";

// The folder that holds the program file (or the folder set), without a
// trailing slash.
std::string GetProgramFolder();
// The folder that holds Data/ and Logs/, without a trailing slash.
std::string GetDataHome();
// GetDataHome() + "/Data/".
std::string GetDataFolder();
// GetDataHome() + "/Logs/".
std::string GetLogFolder();
// Where a program in programFolder keeps Data/ and Logs/: programFolder
// itself when it holds a Data/ folder, else GetUserDataHome() (or
// programFolder when no home folder is known).
std::string ChooseDataHome(const std::string& programFolder);
// $XDG_DATA_HOME/zolvane, or ~/.local/share/zolvane when XDG_DATA_HOME is
// unset, empty or not absolute; the home folder is $HOME when that is
// absolute, else the user's entry in the password database. Empty when
// neither gives one.
std::string GetUserDataHome();
// Uses folder in place of the program's own folder, as program folder and
// data home, from now on; an empty text puts the program's folder back.
void SetProgramFolder(const std::string& folder);
// True when a file or folder of that path exists.
bool FileExists(const std::string& path);
