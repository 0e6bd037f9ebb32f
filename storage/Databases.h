#pragma once

#include "storage/Account.h"
#include "storage/MessageRule.h"
#include "storage/SettingsRecord.h"

#include <cstdint>
#include <string>

// The three databases of the data folder. Each transfer returns false with
// a reason text ("Problem Opening Database - " and the path when the file
// cannot be opened) for the caller to show.

inline constexpr const char* kAccountsFileName = "00000000.dbs";
inline constexpr const char* kRulesFileName = "00000000.dbr";
inline constexpr const char* kSettingsFileName = "00000000.dbo";
// The key that scrambles logins and passwords in the accounts file, unless
// the program was given another.
inline constexpr const char* kDefaultAccountSecretKey = "Kqzt";

// The key in use for the accounts file's logins and passwords.
std::string GetAccountSecretKey();
void SetAccountSecretKey(const std::string& key);

// Scrambles (or unscrambles) the login and password of every account, all
// 260 bytes of each, terminators and tails included.
void ScrambleAccountSecrets(CAccountList& list);

// DB_SAVE writes the accounts (logins and passwords scrambled in the file,
// never in memory) to a file only its owner may read; DB_LOAD replaces the
// list by the file's accounts, unscrambled.
bool TransferAccounts(CAccountList& list, int mode, std::string& error);
// The rules of all accounts, to or from the rules file.
bool TransferRules(CRuleList& list, int mode, std::string& error);
// Loads every settings record. When the file holds no whole record the list
// gets one zero-filled record, so there is always a first one; false only
// when the file cannot be opened or read.
bool LoadSettings(CSettingsList& list, std::string& error);
bool SaveSettings(CSettingsList& list, std::string& error);
// The number for a new account: the first settings record's counter, which
// is then advanced and saved at once (a failed save is reported in error;
// the number is handed out all the same).
std::uint32_t HandOutAccountNumber(CSettingsList& list, std::string& error);
