#include "bench/CheckBenchHome.h"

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

// The rule record's text helper serves any fixed text field of a record:
// cut to the field, zero-terminated, the rest zeroed.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text)
{
    SetRuleText(field, text);
}

} // namespace

CCheckBenchHome::~CCheckBenchHome()
{
    if (m_strFolder.empty())
        return;
    SetProgramFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(m_strFolder, ignored);
}

bool CCheckBenchHome::Create(const CPrivateDovecot& dovecot, std::string& error)
{
    char pattern[] = "/tmp/zolvane-check-bench-home.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error = "cannot make a temporary program folder";
        return false;
    }
    m_strFolder = pattern;
    std::error_code failure;
    std::filesystem::create_directory(m_strFolder + "/Data", failure);
    if (!failure)
        std::filesystem::create_directory(m_strFolder + "/Logs", failure);
    if (failure) {
        error = "cannot lay out " + m_strFolder + ": " + failure.message();
        return false;
    }
    SetProgramFolder(m_strFolder);
    return WriteDatabases(dovecot, error);
}

// A first start's settings (one zero-filled record), then the account as
// "New Account" makes it: numbered from the settings, saved with the rules.
bool CCheckBenchHome::WriteDatabases(const CPrivateDovecot& dovecot, std::string& error)
{
    CSettingsList settings;
    settings.push_back(std::make_unique<CSettingsRecord>());
    if (!SaveSettings(settings, error))
        return false;
    auto account = CAccount::CreateNew(HandOutAccountNumber(settings, error));
    if (!error.empty())
        return false;
    SetField(account->m_szTitle, kAccountTitle);
    SetField(account->m_szServer, dovecot.Host());
    account->m_nPort = static_cast<std::uint32_t>(dovecot.Port());
    SetField(account->m_szLogin, dovecot.User());
    SetField(account->m_szPassword, dovecot.Password());
    account->m_dwOptions = kAccountOptions;
    CRuleList rules = MakeCheckBenchRules(*account);
    m_nRules = static_cast<int>(rules.size());
    const std::uint32_t accountId = account->m_nAccountId;
    CAccountList accounts;
    accounts.push_back(std::move(account));
    return TransferAccounts(accounts, DB_SAVE, error) && TransferRules(rules, DB_SAVE, error) &&
           WriteLists(accountId, error);
}

// The lists as the list editor saves them.
bool CCheckBenchHome::WriteLists(std::uint32_t accountId, std::string& error)
{
    CTextFile file(kListSeparator);
    for (const char kind : {kBlackList, kWhiteList, kFilterList}) {
        const CStringArray entries = CheckBenchListEntries(kind);
        if (!file.WriteLines(GetListPath(kind, accountId), entries)) {
            error = "cannot write " + GetListPath(kind, accountId) + ": " + file.GetError();
            return false;
        }
        m_nListEntries += static_cast<int>(entries.size());
    }
    return true;
}
