#pragma once

#include <string>

// Where the program keeps its files: the folders Data/ and Logs/ beside the
// program file, or inside another home folder when one was set.

// The folder that holds the program file (or the home folder set), without
// a trailing slash.
std::string GetProgramFolder();
// GetProgramFolder() + "/Data/".
std::string GetDataFolder();
// GetProgramFolder() + "/Logs/".
std::string GetLogFolder();
// Uses folder in place of the program's own folder from now on; an empty
// text puts the program's folder back.
void SetProgramFolder(const std::string& folder);
// True when a file or folder of that path exists.
bool FileExists(const std::string& path);
