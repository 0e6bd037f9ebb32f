/*
 * Builds and removes a temporary program folder for the check benchmark. Create makes the folder
 * under /tmp with Data and Logs, points the program's folders at it, and lets WriteDatabases save
 * a fresh settings record, one account, its rules and its three list files. AddHeaderOnlyAccount
 * works on what Create saved, so it must come after a successful Create: it loads the databases,
 * appends a second account with its header-only rules, and saves everything again. The destructor
 * resets the program folder before deleting the tree.
 */
#include "bench/CheckBenchHome.h"

#include "bench/CheckBenchHeaderRules.h"
#include "bench/CheckBenchRules.h"
#include "filter/AddressLists.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kAccountTitle = "Benchmark mailbox";
constexpr std::uint32_t kAccountOptions =
    ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
constexpr const char* kHeaderOnlyTitle = "Benchmark mailbox, headers only";
// Lacks ACCOUNT_USE_FILTERLIST: WriteLists still writes this account's keyword list, but the
// account does not apply it.
constexpr std::uint32_t kHeaderOnlyOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST;

// The rule record's text helper serves any fixed text field of a record:
// cut to the field, zero-terminated, the rest zeroed.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text)
{
    CRecordText::StoreZeroFilled(field, text);
}

// A new account numbered from the settings, logging in to the Dovecot.
std::unique_ptr<CAccount> MakeAccount(CSettingsList& settings, const char* title, std::uint32_t options,
                                      const CPrivateDovecot& dovecot, std::string& error)
{
    // HandOutAccountNumber reports through error, yet the account is built anyway; callers detect
    // failure by a non-empty error afterwards, so error has to arrive empty.
    auto account = CAccount::CreateNew(HandOutAccountNumber(settings, error));
    SetField(account->m_szTitle, title);
    SetField(account->m_szServer, dovecot.Host());
    account->m_nPort = static_cast<std::uint32_t>(dovecot.Port());
    SetField(account->m_szLogin, dovecot.User());
    SetField(account->m_szPassword, dovecot.Password());
    account->m_dwOptions = options;
    return account;
}

} // namespace

CCheckBenchHome::~CCheckBenchHome()
{
    if (m_strFolder.empty())
        return;
    // The program's folders stop pointing here before the tree goes; the error_code overload keeps
    // remove_all from throwing, and its failure is ignored.
    SetProgramFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(m_strFolder, ignored);
}

bool CCheckBenchHome::Create(const CPrivateDovecot& dovecot, std::string& error, RuleMaker makeRules)
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/zolvane-check-bench-home.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error = "cannot make a temporary program folder";
        return false;
    }
    // Recorded at once, so the destructor removes the folder even when a later step fails.
    m_strFolder = pattern;
    std::error_code failure;
    std::filesystem::create_directory(m_strFolder + "/Data", failure);
    // Logs is only attempted when Data succeeded, so failure holds the first error.
    if (!failure)
        std::filesystem::create_directory(m_strFolder + "/Logs", failure);
    if (failure) {
        error = "cannot lay out " + m_strFolder + ": " + failure.message();
        return false;
    }
    SetProgramFolder(m_strFolder);
    // A null makeRules falls back to MakeCheckBenchRules.
    return WriteDatabases(dovecot, makeRules == nullptr ? MakeCheckBenchRules : makeRules, error);
}

// A first start's settings (one zero-filled record), then the account as
// "New Account" makes it: numbered from the settings, saved with the rules.
bool CCheckBenchHome::WriteDatabases(const CPrivateDovecot& dovecot, RuleMaker makeRules, std::string& error)
{
    CSettingsList settings;
    settings.push_back(std::make_unique<CSettingsRecord>());
    // Saved before the account is numbered from these settings.
    if (!SaveSettings(settings, error))
        return false;
    auto account = MakeAccount(settings, kAccountTitle, kAccountOptions, dovecot, error);
    if (!error.empty())
        return false;
    // Making the rules advances the account's last rule number, so they are made before the
    // account is saved.
    CRuleList rules = makeRules(*account);
    m_nRules = static_cast<int>(rules.size());
    // Copied before the move leaves account empty.
    const std::uint32_t accountId = account->m_nAccountId;
    CAccountList accounts;
    accounts.push_back(std::move(account));
    int entries[3] = {};
    // Stops at the first failing save; whatever was already saved stays on disk.
    if (!TransferAccounts(accounts, DB_SAVE, error) || !TransferRules(rules, DB_SAVE, error) ||
        !WriteLists(accountId, entries, error))
        return false;
    m_nListEntries = entries[0] + entries[1] + entries[2];
    return true;
}

// Read back, added to and saved again, as the accounts dialog does.
bool CCheckBenchHome::AddHeaderOnlyAccount(const CPrivateDovecot& dovecot, std::string& error)
{
    CSettingsList settings;
    CAccountList accounts;
    CRuleList rules;
    // These are the databases Create wrote.
    if (!LoadSettings(settings, error) || !TransferAccounts(accounts, DB_LOAD, error) ||
        !TransferRules(rules, DB_LOAD, error))
        return false;
    auto account = MakeAccount(settings, kHeaderOnlyTitle, kHeaderOnlyOptions, dovecot, error);
    if (!error.empty())
        return false;
    CRuleList added = MakeHeaderOnlyBenchRules(*account);
    m_nHeaderOnlyRules = static_cast<int>(added.size());
    // Appended after the first account's rules, which keep their order.
    for (auto& rule : added)
        rules.push_back(std::move(rule));
    const std::uint32_t accountId = account->m_nAccountId;
    accounts.push_back(std::move(account));
    int entries[3] = {};
    if (!TransferAccounts(accounts, DB_SAVE, error) || !TransferRules(rules, DB_SAVE, error) ||
        !WriteLists(accountId, entries, error))
        return false;
    // entries holds black, white and keyword counts; with the benchmark lists that is 3, 2, 3, so
    // this gives 5 and 3, while the first account's total is 8.
    m_nHeaderOnlyListEntries = entries[0] + entries[1];
    m_nHeaderOnlyKeywords = entries[2];
    return true;
}

// The lists as the list editor saves them.
bool CCheckBenchHome::WriteLists(std::uint32_t accountId, int (&entries)[3], std::string& error)
{
    CTextFile file(kListSeparator);
    int position = 0;
    // The order of kinds fixes the entries index: 0 black, 1 white, 2 keyword.
    for (const char kind : {kBlackList, kWhiteList, kFilterList}) {
        const CStringArray lines = CheckBenchListEntries(kind);
        if (!file.WriteLines(GetListPath(kind, accountId), lines)) {
            error = "cannot write " + GetListPath(kind, accountId) + ": " + file.GetError();
            return false;
        }
        // On failure, entries stays partly filled, but callers return before reading it.
        entries[position++] = static_cast<int>(lines.size());
    }
    return true;
}
