#pragma once

#include <cstdint>
#include <string>

class CPrivateDovecot;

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

    // Makes the folder under /tmp and writes it; false with the reason in
    // error.
    bool Create(const CPrivateDovecot& dovecot, std::string& error);

    const std::string& GetFolder() const { return m_strFolder; }
    // How many rules and list entries the account was given.
    int GetRuleCount() const { return m_nRules; }
    int GetListEntryCount() const { return m_nListEntries; }

private:
    bool WriteDatabases(const CPrivateDovecot& dovecot, std::string& error);
    bool WriteLists(std::uint32_t accountId, std::string& error);

    std::string m_strFolder;
    int m_nRules = 0;
    int m_nListEntries = 0;
};
