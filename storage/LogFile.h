#pragma once

#include "platform/DateTime.h"

#include <string>

// The log file: the texts of the session log, appended as they come.

inline constexpr unsigned kLogRotationLimitKB = 50;

// GetLogFolder() + "00000000.log".
std::string GetLogPath();
// Appends text at the end of the file (created when missing), every line
// feed stored as CR LF. Does nothing when append is false; fails silently.
void AppendToFile(const std::string& path, const std::string& text, bool append);
// The name a log gets when it is set aside at time now: the date stamp
// "_%Y_%m_%d_%I%M" before the extension of the file name.
std::string DatedLogName(const std::string& path, const CDateTime& now);
// Sets the log aside under its dated name once its length in KB (rounded
// down) is above limitKB; a missing log is created empty. A rotated log
// that already has that name is kept: the new one gets "_1", "_2" ... after
// the stamp. A log that cannot be renamed stays where it is.
void RotateLogFile(const std::string& path, unsigned limitKB, const CDateTime& now);
// Deletes the log, after copying it to copyPath when that is not empty
// (".log" is added to a file name without an extension). When the copy
// fails the log is kept and false returned with the reason in error.
bool ClearLogFile(const std::string& path, const std::string& copyPath, std::string& error);
