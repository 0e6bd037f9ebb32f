#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The private Dovecot that tests/dovecot/dovecot.sh started: where it listens,
// the one login it accepts, and that login's Maildir, which tests and the
// benchmark refill with messages of their own before each use.
class CPrivateDovecot
{
public:
    // The environment variable that names the instance's state directory.
    static constexpr const char* kStateVariable = "ZOLVANE_DOVECOT_STATE";

    // Reads what dovecot.sh wrote into the state directory; false, with the
    // reason in error, when the instance was not started there.
    bool Load(const std::string& stateDir, std::string& error);
    // Load with the directory named by kStateVariable.
    bool LoadFromEnvironment(std::string& error);

    // Empties the mailbox (messages, Dovecot's index, cache and uidlist
    // files) and delivers the messages, each one a complete message text with
    // LF line ends and a final LF. POP3 then numbers them in this order.
    // Must not run while a POP3 session is open on the mailbox.
    bool Seed(const std::vector<std::string>& messages, std::string& error) const;

    // How many messages of the mailbox carry the Seen flag in their Maildir
    // name. Dovecot sets it for each message a session RETRieved (TOP leaves
    // it alone) and writes it when the session ends with QUIT.
    std::size_t CountSeen() const;

    const std::string& Host() const { return m_strHost; }
    int Port() const { return m_nPort; }
    const std::string& User() const { return m_strUser; }
    const std::string& Password() const { return m_strPassword; }
    const std::string& Maildir() const { return m_strMaildir; }

private:
    std::string m_strHost = "127.0.0.1";
    int m_nPort = 0;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strMaildir;
    unsigned m_nMailUid = 0;
    unsigned m_nMailGid = 0;
};
