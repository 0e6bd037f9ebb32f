#pragma once

#include "mail/DeletionReport.h"
#include "mail/FetchMode.h"
#include "mail/MailHeader.h"
#include "mail/Pop3Session.h"
#include "platform/NoteReceiver.h"
#include "platform/ProgressNote.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The mail access of one POP3 account: connects and logs in, builds a
// header record for every waiting message, deletes sets of messages, fetches
// one message for display, and disconnects (QUIT makes deletions final).
// Progress goes to a note receiver; work stops early once the owner clears
// the keep-running flag, which also cuts short every wait for the server.
// Once the session breaks (see CPop3Session) nothing more is sent, not even
// QUIT, and HasFailed() says so with the reason in GetError().
class CMailbox
{
public:
    using HeaderList = std::vector<std::unique_ptr<CMailHeader>>;

    static constexpr const char* kConnectFailed =
        "Cannot connect to POP3 Server.\nPlease check your login information.";
    static constexpr int kDeletePauseMs = 100;
    static constexpr int kKeepAlivePauseMs = 50;
    static constexpr unsigned kKeepAliveEvery = 10;

    CMailbox() = default;
    virtual ~CMailbox();
    CMailbox(const CMailbox&) = delete;
    CMailbox& operator=(const CMailbox&) = delete;

    // What to connect to and how (plain unless security says otherwise),
    // where notes go (may be null) and the flag that lets work go on (may be
    // null: never cancelled).
    void SetServer(const std::string& server, const std::string& login, const std::string& password, int port,
                   CNoteReceiver* receiver, const std::atomic<bool>* keepRunning,
                   const CConnectionSecurity& security = {});
    // Logs in, asks CAPA (a refused or unanswered one lists nothing), then
    // NOOP and STAT. False on failure, with the reason in GetError(): the
    // server's failing reply, why the connection could not be secured ("The
    // certificate of ... could not be verified: ..."), why the session broke
    // (also during CAPA, NOOP or STAT), or kConnectFailed when
    // the server said nothing.
    bool Connect();
    // QUIT (unless the session broke) and close; always true. The header
    // list is emptied; WasQuitConfirmed tells how QUIT went.
    bool Disconnect();
    // True when the last Disconnect sent QUIT and it was answered positively,
    // so that the server carries out the DELE marks.
    bool WasQuitConfirmed() const { return m_bQuitConfirmed; }
    // True when the session broke since Connect, or when STAT or LIST failed
    // in FetchAllHeaders; the reason is in GetError().
    bool HasFailed() const { return m_bFailed; }
    void ClearHeaders();
    // Builds a record for every message that LIST lists, in number order
    // (TOP n 0, and RETR when bodyMode, a CFetchMode value, takes bodies),
    // posting a kind-1 note after each and sending one at the end; the
    // message count becomes the number listed. A failed STAT or LIST, or a break, is a failure
    // (HasFailed, reason in GetError()); a break ends the listing at once.
    // With a server whose CAPA (asked by Connect) lists PIPELINING it sends
    // the commands ahead in a window; once the keep-running flag is clear no
    // more are sent.
    void FetchAllHeaders(int bodyMode);
    // Marks the messages (zero-based indexes) deleted, the last one first,
    // pacing itself and keeping the session alive; sends a kind-5 note that
    // counts every index given. Stops at a break (HasFailed then true), and
    // then sends no note: nothing is deleted without QUIT.
    // Returns which DELEs the server accepted and which it refused.
    CDeletionReport DeleteMessages(const std::vector<std::uint32_t>& indexes);
    // The whole text of a message (RETR) into out; false, with out empty,
    // when the server does not give it or the session is broken.
    bool FetchMessageText(int index, CMessageText& out);
    // True when the server takes commands ahead (it listed PIPELINING).
    bool CanAskAhead() const { return m_session.HasCapability("PIPELINING"); }
    // Sends RETR for the message ahead, for a later FetchMessageText of it;
    // false, with nothing sent, when the server does not take commands
    // ahead, the window is full or work is to stop.
    bool AskTextAhead(int index);
    // The header part of a message; empty on failure.
    std::string GetHeaderText(int index);
    // The body of a message, or empty without any command when sizeKB is
    // above limitKB; empty on failure.
    std::string GetBodyText(int index, int sizeKB, int limitKB);
    // Replaces the session's bounds; for tests, which shorten the times.
    void SetSessionLimits(const CPop3Limits& limits) { m_session.SetLimits(limits); }

    bool IsConnected() const { return m_bConnected; }
    const std::string& GetError() const { return m_strError; }
    // What the last Connect learned of the server's certificate.
    const CServerCertificate& GetServerCertificate() const { return m_session.GetServerCertificate(); }
    const HeaderList& GetHeaders() const { return m_headers; }
    int GetMessageCount() const { return m_nCount; }
    // Octets after Connect, KB after FetchAllHeaders.
    int GetMailboxSize() const { return m_nMailboxSize; }
    // The totals as a check leaves them: messages it selected are taken off.
    void SetTotals(int count, int size)
    {
        m_nCount = count;
        m_nMailboxSize = size;
    }
    // The records, for a check to mark the messages it deletes.
    HeaderList& GetHeaders() { return m_headers; }

private:
    void FetchListed(int bodyMode);
    // Sends the commands of the listing ahead from asked (a count of
    // commands, perMessage to each message) as far as the window goes.
    void AskListingAhead(std::size_t& asked, std::size_t perMessage);
    void FetchHeader(const CPop3Session::ListedMessage& message, int bodyMode);
    void DeleteOne(std::uint32_t index, CDeletionReport& report);
    bool SessionBroke();
    void Fail(const std::string& reason);
    void Notify(bool wait);
    bool KeepRunning() const;
    void ResetStat();

    bool m_bConnected = false;
    bool m_bFailed = false;
    bool m_bQuitConfirmed = false;
    std::string m_strError;
    HeaderList m_headers;
    int m_nCount = 0;
    int m_nMailboxSize = 0;
    CProgressNote m_progress;
    std::string m_strServer;
    std::string m_strLogin;
    std::string m_strPassword;
    int m_nPort = 0;
    CConnectionSecurity m_security;
    CNoteReceiver* m_pReceiver = nullptr;
    const std::atomic<bool>* m_pbKeepRunning = nullptr;
    CPop3Session m_session;
};
