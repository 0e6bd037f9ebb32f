// The account, rule and settings databases as the program meets them: the
// input is written as each of the three files (and as the certificate pin
// file of account 1), which are loaded the way the
// program starts (settings, accounts unscrambled, rules), their texts read as
// the program reads them, their records used as a check and the dialogs use
// them, then saved and loaded again. Whole records must come back byte for
// byte, reserved bytes and text tails included; a partial last record is
// left out.

#include "filter/FilterContext.h"
#include "fuzz/FuzzProgramFolder.h"
#include "storage/Account.h"
#include "storage/CertificatePin.h"
#include "storage/Databases.h"
#include "storage/MessageRule.h"
#include "storage/RecordFile.h"
#include "storage/SettingsRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTarget = "FuzzRecordFiles";
// The part of an account record that is scrambled in the file: the login,
// then the password.
constexpr std::size_t kSecretsBegin = offsetof(CAccount, m_szLogin);
constexpr std::size_t kSecretsEnd = offsetof(CAccount, m_dtLastConnected);
// The account whose pin file the input is written as.
constexpr std::uint32_t kPinnedAccountId = 1;
// How the program shows the date of the last listing.
constexpr const char* kShownDateFormat = "%m/%d/%Y %I:%M %p";

void Require(bool holds, const char* what)
{
    RequireFuzz(holds, kTarget, what);
}

// The byte every secret byte is combined with, worked out here from the key.
unsigned char KeyByte()
{
    unsigned char key = 0;
    for (const char c : GetAccountSecretKey())
        key ^= static_cast<unsigned char>(c);
    return key;
}

std::string WholeRecords(const std::string& bytes, std::size_t size)
{
    return bytes.substr(0, bytes.size() / size * size);
}

template <class Record>
std::string Image(const std::vector<std::unique_ptr<Record>>& list)
{
    std::string bytes;
    for (const auto& record : list)
        bytes.append(reinterpret_cast<const char*>(record.get()), sizeof(Record));
    return bytes;
}

// A text field read as the program reads it: up to its terminator, the
// whole field when there is none, never a byte beyond it.
template <std::size_t N>
std::string ReadText(const char (&field)[N])
{
    const std::string text = CRecordText::Read(field);
    Require(text.size() <= N, "a text is longer than its field");
    Require(text.find('\0') == std::string::npos, "a text holds its terminator");
    Require(std::memcmp(text.data(), field, text.size()) == 0, "a text differs from its field");
    Require(text.size() == N || field[text.size()] == '\0', "a text stops before its terminator");
    Require(strnlen(field, N) == text.size(), "the check job's reading of a text differs");
    return text;
}

// A copied text keeps what fits in its field with a terminator.
template <std::size_t N>
void RequireCopied(const char (&copy)[N], const char (&original)[N])
{
    Require(ReadText(copy) == ReadText(original).substr(0, N - 1), "a copied text differs from its original");
}

void UseAccount(const CAccount& account)
{
    ReadText(account.m_szTitle);
    ReadText(account.m_szServer);
    ReadText(account.m_szLogin);
    ReadText(account.m_szPassword);
    // The connection of a check, and the account box's date of the last listing.
    const CConnectionSecurity security = GetAccountSecurity(account);
    Require(security.m_eMode == account.GetSecurity(), "the connection's security differs from the record's");
    const bool pinned = security.m_eMode != EConnectionSecurity::None && account.m_nAccountId == kPinnedAccountId;
    Require(security.m_strPinnedFingerprint == (pinned ? LoadCertificatePin(kPinnedAccountId) : ""),
            "the connection's pin differs from the pin file");
    const CDateTime last = account.GetLastConnected();
    Require(last.GetStatus() == account.m_nLastConnectedStatus, "the last listing's date status differs");
    if (last.IsValid() && last.GetYear() >= 1900)
        Require(!last.Format(kShownDateFormat).empty(), "a valid date shows as nothing");
}

void UseRule(const CMessageRule& rule, CAccount& account)
{
    ReadText(rule.m_szTitle);
    ReadText(rule.m_szFrom);
    ReadText(rule.m_szTo);
    ReadText(rule.m_szSubject);
    ReadText(rule.m_szBody);
    // The rule editor's labels of the operators and modes.
    for (const std::uint8_t op : {rule.m_nFromOp, rule.m_nToOp, rule.m_nSubjectOp, rule.m_nBodyOp})
        Require(GetOperatorLabel(op) != nullptr, "an operator has no label");
    Require(GetOperatorLabel(rule.m_nDateOp, true) != nullptr, "a date operator has no label");
    Require(*GetMatchModeLabel(GetMatchMode(rule.m_dwFromFlags)) != '\0', "a mode has no label");
    // A rule made from a message's row takes over its texts.
    const auto made = CMessageRule::CreateFromTemplate(account, rule);
    RequireCopied(made->m_szFrom, rule.m_szFrom);
    RequireCopied(made->m_szTo, rule.m_szTo);
    RequireCopied(made->m_szSubject, rule.m_szSubject);
}

// The pin file: a fingerprint in its one form, or the text that no
// certificate matches; a fingerprint read is saved and read back unchanged.
void CheckPin()
{
    const std::string path = GetCertificatePinPath(kPinnedAccountId);
    const std::string pin = LoadCertificatePin(kPinnedAccountId);
    if (pin == "unreadable (" + path + ")")
        return;
    Require(!pin.empty() && NormalizeFingerprint(pin) == pin, "a pin is not a fingerprint in its one form");
    std::string error;
    Require(SaveCertificatePin(kPinnedAccountId, pin, error), "a pin read cannot be saved");
    Require(ReadFuzzFile(path) == pin + "\r\n", "a saved pin is not one CR LF line");
    Require(LoadCertificatePin(kPinnedAccountId) == pin, "a saved pin reads back otherwise");
}

CSettingsList LoadSettingsFile(const std::string& file)
{
    CSettingsList settings;
    std::string error;
    Require(LoadSettings(settings, error), "the settings file does not load");
    const std::string whole = WholeRecords(file, sizeof(CSettingsRecord));
    const std::string expected = whole.empty() ? std::string(sizeof(CSettingsRecord), '\0') : whole;
    Require(Image(settings) == expected, "the settings differ from the file");
    return settings;
}

void CheckSettings(const std::string& file)
{
    CSettingsList settings = LoadSettingsFile(file);
    const std::string loaded = Image(settings);
    std::string error;
    Require(SaveSettings(settings, error), "the settings cannot be saved");
    Require(ReadFuzzFile(GetDataFolder() + kSettingsFileName) == loaded, "the saved settings differ");

    // Handing out an account number advances the first record's counter only.
    const std::uint32_t number = HandOutAccountNumber(settings, error);
    Require(error.empty(), "the advanced counter cannot be saved");
    CSettingsList again;
    Require(LoadSettings(again, error), "the saved settings do not load");
    Require(again.front()->m_nNextAccountId == static_cast<std::uint32_t>(number + 1), "the counter did not advance");
    again.front()->m_nNextAccountId = number;
    Require(Image(again) == loaded, "handing out a number changed other bytes");
}

CAccountList CheckAccounts(const std::string& file, std::uint32_t lastAccountId)
{
    CAccountList accounts;
    std::string error;
    Require(TransferAccounts(accounts, DB_LOAD, error), "the accounts file does not load");
    // In memory the secrets are plain: the file's bytes with the key taken out.
    const std::string whole = WholeRecords(file, sizeof(CAccount));
    std::string plain = whole;
    for (std::size_t record = 0; record < plain.size(); record += sizeof(CAccount)) {
        for (std::size_t i = record + kSecretsBegin; i < record + kSecretsEnd; ++i)
            plain[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ KeyByte());
    }
    Require(Image(accounts) == plain, "the accounts differ from the file");
    for (const auto& account : accounts)
        UseAccount(*account);
    FindAccount(accounts, lastAccountId);

    Require(TransferAccounts(accounts, DB_SAVE, error), "the accounts cannot be saved");
    Require(Image(accounts) == plain, "saving scrambled the accounts in memory");
    Require(ReadFuzzFile(GetDataFolder() + kAccountsFileName) == whole, "the saved accounts differ");
    CAccountList again;
    Require(TransferAccounts(again, DB_LOAD, error), "the saved accounts do not load");
    Require(Image(again) == plain, "the reloaded accounts differ");
    return accounts;
}

void CheckRules(const std::string& file, CAccountList& accounts)
{
    CRuleList rules;
    std::string error;
    Require(TransferRules(rules, DB_LOAD, error), "the rules file does not load");
    const std::string whole = WholeRecords(file, sizeof(CMessageRule));
    Require(Image(rules) == whole, "the rules differ from the file");
    auto owner = CAccount::CreateNew(0);
    for (const auto& rule : rules) {
        CAccount* account = FindAccount(accounts, rule->m_nAccountId);
        UseRule(*rule, account == nullptr ? *owner : *account);
    }
    Require(TransferRules(rules, DB_SAVE, error), "the rules cannot be saved");
    Require(ReadFuzzFile(GetDataFolder() + kRulesFileName) == whole, "the saved rules differ");
    CRuleList again;
    Require(TransferRules(again, DB_LOAD, error), "the saved rules do not load");
    Require(Image(again) == whole, "the reloaded rules differ");

    // A check of each account keeps the rules that take part and compiles
    // their text conditions.
    for (const auto& account : accounts) {
        CFilterContext context(*account, CDateTime(0.0, CDateTime::valid));
        context.SetRules(again);
        for (const auto& rule : context.GetRules())
            Require(rule->m_nAccountId == account->m_nAccountId && rule->TakesPart(),
                    "a check kept a rule it must not");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UseFuzzProgramFolder();
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string folder = GetDataFolder();
    WriteFuzzFile(folder + kSettingsFileName, file);
    WriteFuzzFile(folder + kAccountsFileName, file);
    WriteFuzzFile(folder + kRulesFileName, file);
    WriteFuzzFile(GetCertificatePinPath(kPinnedAccountId), file);

    // The order of the program's start: settings, accounts, rules.
    const std::uint32_t lastAccountId = LoadSettingsFile(file).front()->m_nLastAccountId;
    CheckSettings(file);
    CAccountList accounts = CheckAccounts(file, lastAccountId);
    CheckRules(file, accounts);
    CheckPin();
    return 0;
}
