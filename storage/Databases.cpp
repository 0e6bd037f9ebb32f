/*
 * Loads and saves the accounts, rules and settings databases of the data folder through
 * CRecordFile. It also holds the key used to scramble account logins and passwords, kept in a
 * mutex-guarded static; each scramble pass builds its CScrambler from a copy of it. Secrets are
 * scrambled only in copies when saving, and are passed through the scrambler again after loading.
 * Settings loads and account numbering make sure a first record exists before using it.
 */
#include "storage/Databases.h"

#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "storage/Scrambler.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex& KeyLock()
{
    static std::mutex lock;
    return lock;
}

std::string& AccountKey()
{
    static std::string key = kDefaultAccountSecretKey;
    return key;
}

void ScrambleSecrets(CAccount& account, const CScrambler& scrambler)
{
    // Whole arrays are passed, including the bytes after the terminator, so the result never
    // depends on where a text ends.
    scrambler.Apply(account.m_szLogin, sizeof account.m_szLogin);
    scrambler.Apply(account.m_szPassword, sizeof account.m_szPassword);
}

template <class Record>
bool Transfer(const char* fileName, int mode, std::vector<std::unique_ptr<Record>>& list, bool ownerOnly,
              std::string& error)
{
    CRecordFile file;
    const bool done = file.Transfer(GetDataFolder() + fileName, mode, list, ownerOnly);
    // The reason text is copied out whether or not the transfer succeeded.
    error = file.GetError();
    return done;
}

// The program works with the first settings record; a file without one
// starts from a zero-filled record.
void EnsureFirstRecord(CSettingsList& list)
{
    if (!list.empty())
        return;
    auto first = std::make_unique<CSettingsRecord>();
    // Zero-filling covers every byte, so the first record's account counter starts at 0.
    std::memset(first.get(), 0, sizeof(CSettingsRecord));
    list.push_back(std::move(first));
}

} // namespace

std::string GetAccountSecretKey()
{
    std::lock_guard<std::mutex> guard(KeyLock());
    return AccountKey();
}

void SetAccountSecretKey(const std::string& key)
{
    std::lock_guard<std::mutex> guard(KeyLock());
    AccountKey() = key;
}

void ScrambleAccountSecrets(CAccountList& list)
{
    const CScrambler scrambler(GetAccountSecretKey());
    for (auto& account : list)
        ScrambleSecrets(*account, scrambler);
}

bool TransferAccounts(CAccountList& list, int mode, std::string& error)
{
    if (mode == DB_SAVE) {
        // Scramble copies, so that other readers of the records (a running
        // check) never see a scrambled password.
        CAccountList copies;
        copies.reserve(list.size());
        for (const auto& account : list)
            copies.push_back(std::make_unique<CAccount>(*account));
        ScrambleAccountSecrets(copies);
        return Transfer(kAccountsFileName, DB_SAVE, copies, true, error);
    }
    CAccountList loaded;
    const bool done = Transfer(kAccountsFileName, DB_LOAD, loaded, true, error);
    // A failed load with no records leaves the caller's list untouched. A failed load that read
    // some records still replaces the list, and false is returned.
    if (!done && loaded.empty())
        return false;
    // Running the scramble pass on the loaded records unscrambles them before they replace the
    // list.
    ScrambleAccountSecrets(loaded);
    list = std::move(loaded);
    return done;
}

bool TransferRules(CRuleList& list, int mode, std::string& error)
{
    return Transfer(kRulesFileName, mode, list, false, error);
}

bool LoadSettings(CSettingsList& list, std::string& error)
{
    const bool done = Transfer(kSettingsFileName, DB_LOAD, list, false, error);
    EnsureFirstRecord(list);
    return done;
}

bool SaveSettings(CSettingsList& list, std::string& error)
{
    return Transfer(kSettingsFileName, DB_SAVE, list, false, error);
}

std::uint32_t HandOutAccountNumber(CSettingsList& list, std::string& error)
{
    EnsureFirstRecord(list);
    const std::uint32_t number = list.front()->m_nNextAccountId;
    // The counter is advanced before saving: with 7 stored, the call returns 7 and leaves 8. The
    // number is returned even when the save fails.
    list.front()->m_nNextAccountId = number + 1;
    SaveSettings(list, error);
    return number;
}
