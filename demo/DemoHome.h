#pragma once

#include "storage/MessageRule.h"

#include <cstdint>
#include <string>

class CPrivateDovecot;

// The demo's program folder, written the way the desktop program writes its
// own so that zolvane-check reads exactly what it would read at a user's:
// Data/ with the settings database of a first start, the accounts database
// holding one account "Demo mailbox" that logs in to the private Dovecot
// with its rules and all three lists switched on, the rules database, the
// account's black, white and filter list files, and an empty Logs/.
class CDemoHome
{
public:
    // Lays the folder out (it must not exist yet, or be empty) and writes
    // it; false with the reason in error.
    bool Create(const std::string& folder, const CPrivateDovecot& dovecot, std::string& error);
    // What the account filters with, in words, for the newcomer watching.
    std::string Describe() const;

private:
    bool WriteDatabases(const CPrivateDovecot& dovecot, std::string& error);
    bool WriteLists(std::string& error);

    std::string m_strFolder;
    std::uint32_t m_nAccountId = 0;
    CRuleList m_rules;
};
