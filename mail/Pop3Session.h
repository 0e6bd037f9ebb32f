#pragma once

#include "mail/MessageText.h"
#include "mail/Pop3Limits.h"
#include "mail/ReplyClock.h"
#include "mail/ReplyScanner.h"
#include "mail/SocketLink.h"
#include "platform/ConnectionSecurity.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// A POP3 client for one mailbox connection over plain TCP, STLS or implicit
// TLS: USER/PASS login, CAPA, STAT, LIST, NOOP, TOP n 0, RETR, DELE and
// QUIT. With a server that lists PIPELINING, TOP and RETR may be asked ahead
// (AskAhead) and their replies read later in order. Every call blocks; each wait is bounded (CPop3Limits) and ends soon after
// the keep-running flag is cleared. A reply is positive when it begins with
// "+OK". A clean negative reply in step fails its command only; a reply that
// is cut off, late, too long, too slow or followed by bytes nobody asked for
// breaks the session: it sends nothing more, not even QUIT, so the server
// carries out none of the DELE marks. Operations report failure as false;
// the reason (a server's negative reply, or a sentence of CPop3Reasons) is
// kept for GetLastReply.
class CPop3Session
{
public:
    static constexpr int kReplyIdleLimitMs = CPop3Limits().m_nIdleMs;

    // A message as LIST gave it.
    struct ListedMessage
    {
        int m_nNumber = 0;         // POP3 message number, from 1
        std::uint32_t m_nSize = 0; // octets
    };

    CPop3Session() = default;
    // Sends QUIT when still connected and not broken, then closes the socket.
    virtual ~CPop3Session();
    CPop3Session(const CPop3Session&) = delete;
    CPop3Session& operator=(const CPop3Session&) = delete;

    // Connects, secures the connection as security asks (see OpenChannel),
    // then sends USER and PASS. False when the socket, the lookup or the
    // connection fails (last reply unchanged, or the cancel reason), when the
    // connection cannot be secured (the reason is the last reply; USER and
    // PASS are never sent), or when the greeting, USER or PASS fails (the
    // session is closed, with QUIT unless it broke, and the failing reply or
    // reason is the last reply; a greeting of which nothing at all arrived
    // leaves the last reply unchanged). A session still connected or holding
    // a socket is closed first.
    bool Open(const std::string& host, const std::string& user, const std::string& password, std::uint16_t port,
              const CConnectionSecurity& security = {});
    // Open over a plain connection made elsewhere (one end of a socketpair
    // for a server in the same process), which the session takes over and
    // closes. False as Open.
    bool OpenConnected(CSocketApi::Handle connected, const std::string& user, const std::string& password);
    // Open without the login: connects and reads the greeting; with implicit
    // TLS after a handshake right after the connect, with STLS followed by
    // CAPA, which must list STLS, and STLS, which must be accepted, and the
    // handshake. False as Open; the server's certificate, when one came, is
    // described by GetServerCertificate(). Close ends the session.
    bool OpenChannel(const std::string& host, std::uint16_t port, const CConnectionSecurity& security = {});
    // Sends QUIT (the server then carries out the DELE marks) and closes the
    // socket. True when QUIT was answered positively; false when not
    // connected or broken (nothing is sent then). A negative QUIT reply never
    // replaces the last reply; a break during QUIT does.
    bool Close();
    // STAT: message count and total size in octets. Needs "+OK" in upper
    // case and two numbers; a complete reply that has not is a failure in
    // step (CPop3Reasons::kBadStat followed by the reply).
    bool Stat(int& count, int& totalSize);
    // LIST: loads the listing (after a STAT when none was issued on this
    // connection). A listing line that is not "number size", a number
    // outside 1..2^31-1 or listed twice fails it in step (kBadListing).
    bool List();
    // The messages of the last LIST, by number; empty before one and after
    // one that failed.
    const std::vector<ListedMessage>& GetListing() const { return m_listing; }
    // True when the loaded listing has the message number.
    bool IsListed(int number) const;
    // Size in octets of message number (from 1); loads the listing first
    // when needed. False when it cannot be loaded or does not list number.
    bool GetMessageSize(int number, std::uint32_t& size);
    bool Noop();
    // RETR: the whole message into out (out unchanged on failure). Fails
    // before sending anything when the message is not listed. When RETR of
    // the message was asked ahead, reads its reply instead, after reading and
    // dropping the replies owed before it; every other command (TOP alike)
    // first reads and drops all the replies still owed.
    bool Retr(int number, CMessageText& out);
    // TOP number 0: the message's header into out, as Retr; of a header
    // longer than CPop3Limits::m_nHeaderKeepBytes the rest is dropped.
    bool Top(int number, CMessageText& out);
    // DELE: marks the message; loads the listing first when needed. Fails
    // before sending anything when the message is not listed.
    bool Dele(int number);
    std::string GetLastReply() const { return m_strLastReply; }

    // CAPA, once per connection: keeps the lines the server lists. A
    // negative reply, or none at all within the idle limit, lists nothing
    // and the session goes on. False when not connected or broken.
    bool AskCapabilities();
    // True when the CAPA of this connection listed the line name (any case).
    bool HasCapability(std::string_view name) const;
    // Sends TOP number 0 (headerOnly) or RETR number now, its reply to be
    // read by the Top or Retr of the message. Only with a server that listed
    // PIPELINING, the keep-running flag set, the message listed and room in
    // the window (CPop3Limits::m_nAheadCommands, m_nAheadBytes); false, with
    // nothing sent, otherwise or when sending broke the session.
    bool AskAhead(int number, bool headerOnly);
    // Commands sent ahead whose replies are still to be read.
    std::size_t GetAheadCount() const { return m_ahead.size(); }

    // True once the session broke (see the class comment): every command
    // then fails at once. Open clears it.
    bool IsBroken() const { return m_bBroken; }
    // The flag its owner clears to cancel (may be null: never cancelled).
    // A wait that runs while it is clear ends after a short grace
    // (CPop3Limits::m_nCancelGraceMs), breaking the session.
    void SetKeepRunning(const std::atomic<bool>* flag) { m_pKeepRunning = flag; }
    // Replaces the bounds of every wait and reply; for tests and fuzzing,
    // which shorten the times. The product keeps the defaults.
    void SetLimits(const CPop3Limits& limits) { m_limits = limits; }
    const CPop3Limits& GetLimits() const { return m_limits; }

    bool IsConnected() const { return m_bConnected; }
    bool IsSecure() const { return m_link.IsSecure(); }
    // What the last TLS handshake of this session learned of the server's
    // certificate (verdict Unknown after a plain connect).
    const CServerCertificate& GetServerCertificate() const { return m_link.GetServerCertificate(); }
    // The count of the last STAT reply: the server's claim, nothing more.
    int GetMessageCount() const { return m_nMessageCount; }

private:
    using EWait = CReplyClock::EWait;

    const ListedMessage* FindListed(int number) const;
    bool ReadGreeting(const std::string& host, const CConnectionSecurity& security);
    bool Login(const std::string& user, const std::string& password);
    bool StartTls(const std::string& host, const CConnectionSecurity& security);
    bool UpgradeWithStls(const std::string& host, const CConnectionSecurity& security);
    void CloseKeepingReason();
    void Abandon();

    // A command sent ahead whose reply is still owed.
    struct Ahead
    {
        int m_nNumber = 0;
        bool m_bHeaderOnly = false;
        std::uint32_t m_nSize = 0; // the message's LIST size
        std::size_t m_nOctets = 0; // what it counts in the window
    };
    bool IsAskedAhead(int number, bool headerOnly) const;
    bool HasRoomAhead(std::size_t octets) const;
    // Reads the replies owed up to the one of number, dropping those before
    // it, and that one into out.
    bool ReadAhead(int number, bool headerOnly, CMessageText& out);
    // Reads and drops every reply still owed; when the keep-running flag is
    // clear, all of them within one cancel grace. False when that broke.
    bool DropOwed();
    bool KeepRunning() const;

    bool SendCommand(const std::string& line);
    bool SendAndReadLine(const std::string& line);
    bool FetchMessage(const char* command, int number, CMessageText& out);
    bool ReadLineReply();
    bool ReadStatReply(int& count, int& totalSize);
    bool ReadListReply();
    // Reads a TOP or RETR reply into out; with out null, keeps next to
    // nothing of it. The wait has a clock of its own unless clock is given.
    bool ReadMessageReply(CMessageText* out, std::uint32_t size, bool headerOnly, CReplyClock* clock = nullptr);
    // Reads one reply of the shape into text (status line included, the
    // terminator cut off). False on a clean negative reply (its line is the
    // last reply) and when the session breaks. Bytes past its end belong to
    // the replies still owed when there are any, and break the session
    // otherwise.
    bool ReadReply(const CReplyScanner::Shape& shape, std::string& text, CReplyClock* sharedClock = nullptr);
    // Gives bytes to the scanner; what follows the reply's end is kept for
    // the replies owed after it. The state the reply is in after them.
    CReplyScanner::EState TakeBytes(CReplyScanner& scanner, std::string_view bytes);
    // Waits until data is there; null then, otherwise why the wait ended.
    const char* WaitForData(CReplyClock& clock, std::size_t received);
    CReplyClock MakeClock(EWait wait) const;
    bool Break(const char* reason);
    bool StoreFailure(std::string text);

    CSocketLink m_link;
    int m_nMessageCount = 0;
    bool m_bListLoaded = false;
    bool m_bStatDone = false;
    std::vector<ListedMessage> m_listing; // sorted by number
    bool m_bConnected = false;
    bool m_bBroken = false;
    bool m_bAwaitingGreeting = false;
    bool m_bSilenceAnswers = false; // a wait that nothing at all answers ends without a break (CAPA)
    bool m_bCapabilitiesAsked = false;
    std::vector<std::string> m_capabilities; // the CAPA lines, trimmed
    std::deque<Ahead> m_ahead;               // oldest first
    std::size_t m_nAheadOctets = 0;
    std::string m_strPending; // bytes received past the last reply read, for those owed
    std::string m_strLastReply;
    CPop3Limits m_limits;
    const std::atomic<bool>* m_pKeepRunning = nullptr;
    std::vector<char> m_receiveBuffer; // what one receive takes in, kept between replies
};
