#pragma once

#include "storage/MessageRule.h"

#include <cstdint>
#include <string>

class CPrivateDovecot;
struct CAccount;

// A temporary program folder for the check benchmark, written the way the
// desktop program writes its own: Data/ with the settings, accounts and
// rules databases (through the storage functions, so the bytes are the
// program's) and the account's three list files, and an empty Logs/. The
// one account, "Benchmark mailbox", logs in to the private Dovecot and has
// its rules and all three lists switched on. While the object lives the
// program's folders point there; its destructor removes the folder again.
class CCheckBenchHome
{
public:
    CCheckBenchHome() = default;
    ~CCheckBenchHome();
    CCheckBenchHome(const CCheckBenchHome&) = delete;
    CCheckBenchHome& operator=(const CCheckBenchHome&) = delete;

    // What makes the account's rules (MakeCheckBenchRules unless given).
    using RuleMaker = CRuleList (*)(CAccount& account);

    // Makes the folder under /tmp and writes it; false with the reason in
    // error.
    bool Create(const CPrivateDovecot& dovecot, std::string& error, RuleMaker makeRules = nullptr);
    // Adds a second account, "Benchmark mailbox, headers only", for the same
    // login, the way pressing "New Account" again would: numbered from the
    // settings, saved after the first with its own rules
    // (CheckBenchHeaderRules.h) and list files. Its black and white lists
    // are on; its keyword list is written but switched off, so that judging
    // its messages never reads a body. It comes second in the accounts
    // database. False with the reason in error.
    bool AddHeaderOnlyAccount(const CPrivateDovecot& dovecot, std::string& error);

    const std::string& GetFolder() const { return m_strFolder; }
    // How many rules and list entries the account was given.
    int GetRuleCount() const { return m_nRules; }
    int GetListEntryCount() const { return m_nListEntries; }
    // The same for the headers-only account: its rules, the entries of the
    // lists it applies, and those of its keyword list, which it does not.
    int GetHeaderOnlyRuleCount() const { return m_nHeaderOnlyRules; }
    int GetHeaderOnlyListEntryCount() const { return m_nHeaderOnlyListEntries; }
    int GetHeaderOnlyKeywordCount() const { return m_nHeaderOnlyKeywords; }

private:
    bool WriteDatabases(const CPrivateDovecot& dovecot, RuleMaker makeRules, std::string& error);
    // Writes the account's three list files; entries counts what each kind
    // holds (black, white, keyword).
    bool WriteLists(std::uint32_t accountId, int (&entries)[3], std::string& error);

    std::string m_strFolder;
    int m_nRules = 0;
    int m_nListEntries = 0;
    int m_nHeaderOnlyRules = 0;
    int m_nHeaderOnlyListEntries = 0;
    int m_nHeaderOnlyKeywords = 0;
};
