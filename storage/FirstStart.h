#pragma once

#include <string>

// The first start of a user: the user's data folder is laid out as an
// installer would, so that the program starts without a complaint and with
// no accounts. A folder the program was given (beside it, or set) is used
// as it stands.

// The 144 bytes of a settings database that holds one empty record.
std::string EmptySettingsBytes();
// When the data home is the user's data folder and has no Data/ folder yet,
// lays it out (LayOutDataHome). True when nothing was needed or the layout
// is done; false with the reason in error.
bool LayOutUserDataHome(std::string& error);
// Unless home/Data exists in any form: makes home and its missing parents
// (mode 0700), home/Logs (0700), and home/Data (0700) holding the empty
// settings database (0644), an empty accounts database (0600) and an empty
// rules database (0644). Data/ is filled under a temporary name and then
// renamed into place, so it appears whole or not at all; no existing file
// or folder is replaced. False with the reason in error.
bool LayOutDataHome(const std::string& home, std::string& error);
