/*
 * Builds a fresh demo program folder. Create makes Data and Logs, refuses a Data folder that
 * already holds files, points the program folder there and then writes the databases and the
 * lists. WriteDatabases saves a first-start settings record, draws the account number from it, and
 * saves one account pointing at the private Dovecot together with the four rules from kRules.
 * WriteLists must come after it, because it files the three lists under m_nAccountId. Describe
 * renders the same tables as text for the user.
 */
#include "demo/DemoHome.h"

#include "filter/AddressLists.h"
#include "storage/Account.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kAccountTitle = "Demo mailbox";
constexpr std::uint32_t kAccountOptions =
    ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;

using Field = ERuleCondition;

// One text condition as the rule editor sets it.
struct DemoCondition
{
    Field field;
    std::uint8_t op;
    std::uint32_t mode; // COND_NORMAL, COND_WILDCARDS or COND_REGEX, with COND_MATCHCASE where wanted
    const char* value;
};

struct DemoRule
{
    const char* title;
    DemoCondition first;
    DemoCondition second; // op 0: none
};

// A rule with a value-initialized second condition has op 0, so only its first condition is
// enabled. "Account suspended" combines a wildcard subject match with a From exclusion.
const DemoRule kRules[] = {
    {"Lottery winners", {Field::subject, OP_CONTAINS, COND_NORMAL, "you have won"}, {}},
    {"Cheap meds", {Field::body, OP_CONTAINS, COND_REGEX, "v[i1]agra|c[i1]alis"}, {}},
    {"Account suspended",
     {Field::subject, OP_CONTAINS, COND_WILDCARDS, "account*suspended"},
     {Field::from, OP_NOTCONTAINS, COND_NORMAL, "@zolvane-demo.example"}},
    {"Miracle diets", {Field::subject, OP_CONTAINS, COND_REGEX, "lose [0-9]+ ?(kg|lbs|pounds)"}, {}},
};

// Entries as the list editor stores them: lower case, one per line.
const CStringArray kBlackListEntries = {"royal-funds.example", "replica-watches.example"};
const CStringArray kWhiteListEntries = {"news@techweekly.example", "@zolvane-demo.example"};
const CStringArray kFilterListEntries = {"free spins", "crypto giveaway", "casino bonus"};

// The rule record's text helper serves any fixed text field of a record:
// cut to the field, zero-terminated, the rest zeroed.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text)
{
    CRecordText::StoreZeroFilled(field, text);
}

// Any field other than From and Subject is labelled Body. A match-mode suffix is added only for
// wildcard or regex conditions.
std::string DescribeCondition(const DemoCondition& condition)
{
    const char* field = condition.field == Field::from      ? "From"
                        : condition.field == Field::subject ? "Subject"
                                                            : "Body";
    std::string text = std::string(field) + " " + GetOperatorLabel(condition.op) + " \"" + condition.value + "\"";
    const MatchMode mode = GetMatchMode(condition.mode);
    if (mode != MatchMode::normal)
        text += std::string(" (") + GetMatchModeLabel(mode) + ")";
    return text;
}

// Joins the entries with ", ", so {"a", "b"} gives "a, b" and an empty list gives an empty string.
std::string DescribeList(const CStringArray& entries)
{
    std::string text;
    for (const auto& entry : entries)
        text += (text.empty() ? "" : ", ") + entry;
    return text;
}

} // namespace

bool CDemoHome::Create(const std::string& folder, const CPrivateDovecot& dovecot, std::string& error)
{
    m_strFolder = folder;
    std::error_code failure;
    // create_directories succeeds on folders that already exist, so an existing folder is
    // accepted; only a non-empty Data refuses.
    for (const char* sub : {"/Data", "/Logs"}) {
        std::filesystem::create_directories(folder + sub, failure);
        if (failure) {
            error = "cannot make " + folder + sub + ": " + failure.message();
            return false;
        }
    }
    if (!std::filesystem::is_empty(folder + "/Data", failure)) {
        error = folder + "/Data is not empty; the demo writes a new program folder";
        return false;
    }
    // Set before any write so that the saves and list paths below resolve inside this folder.
    SetProgramFolder(folder);
    return WriteDatabases(dovecot, error) && WriteLists(error);
}

// A first start's settings (one zero-filled record), then the account as
// "New Account" makes it: numbered from the settings, its rules added in
// the account dialog, and on OK the accounts and the rules saved.
bool CDemoHome::WriteDatabases(const CPrivateDovecot& dovecot, std::string& error)
{
    CSettingsList settings;
    // The settings must be saved first, because the account number is handed out from them.
    settings.push_back(std::make_unique<CSettingsRecord>());
    if (!SaveSettings(settings, error))
        return false;
    auto account = CAccount::CreateNew(HandOutAccountNumber(settings, error));
    // The number's failure shows only as a non-empty error, so the error is tested rather than a
    // return value.
    if (!error.empty())
        return false;
    // Kept for WriteLists and Describe, which both name the account by this number.
    m_nAccountId = account->m_nAccountId;
    SetField(account->m_szTitle, kAccountTitle);
    SetField(account->m_szServer, dovecot.Host());
    account->m_nPort = static_cast<std::uint32_t>(dovecot.Port());
    SetField(account->m_szLogin, dovecot.User());
    SetField(account->m_szPassword, dovecot.Password());
    account->m_dwOptions = kAccountOptions;
    // Cleared so that calling Create again does not pile up rules from an earlier call.
    m_rules.clear();
    for (const DemoRule& demo : kRules) {
        auto rule = CMessageRule::CreateNew(*account);
        CRecordText::StoreZeroFilled(rule->m_szTitle, demo.title);
        rule->EnableCondition(demo.first.field, demo.first.op, demo.first.mode, demo.first.value);
        if (demo.second.op != 0)
            rule->EnableCondition(demo.second.field, demo.second.op, demo.second.mode, demo.second.value);
        m_rules.push_back(std::move(rule));
    }
    CAccountList accounts;
    accounts.push_back(std::move(account));
    // Accounts are saved before rules, and && stops at the first failure with its error set.
    return TransferAccounts(accounts, DB_SAVE, error) && TransferRules(m_rules, DB_SAVE, error);
}

// The lists as the list editor saves them.
bool CDemoHome::WriteLists(std::string& error)
{
    // One file writer serves all three lists, each written with the list separator.
    CTextFile file(kListSeparator);
    const std::pair<char, const CStringArray*> lists[] = {
        {kBlackList, &kBlackListEntries}, {kWhiteList, &kWhiteListEntries}, {kFilterList, &kFilterListEntries}};
    for (const auto& [kind, entries] : lists) {
        const std::string path = GetListPath(kind, m_nAccountId);
        if (!file.WriteLines(path, *entries)) {
            error = "cannot write " + path + ": " + file.GetError();
            return false;
        }
    }
    return true;
}

std::string CDemoHome::Describe() const
{
    // Built from the constant tables rather than the written files, so it matches what Create
    // wrote from those same tables.
    std::string text = "Account " + std::to_string(m_nAccountId) + " '" + kAccountTitle +
                       "' (rules, black, white and filter lists on)\n";
    text += "  " + std::string(GetListTitle(kWhiteList)) + ", never deleted: " + DescribeList(kWhiteListEntries) + "\n";
    text += "  " + std::string(GetListTitle(kBlackList)) + ": " + DescribeList(kBlackListEntries) + "\n";
    text += "  " + std::string(GetListTitle(kFilterList)) + " (Subject or body): " + DescribeList(kFilterListEntries) +
            "\n";
    for (const DemoRule& demo : kRules) {
        text += "  Rule \"" + std::string(demo.title) + "\": " + DescribeCondition(demo.first);
        if (demo.second.op != 0)
            text += " and " + DescribeCondition(demo.second);
        text += "\n";
    }
    return text;
}
