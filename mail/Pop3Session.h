#pragma once

#include "mail/MessageText.h"
#include "mail/SocketLink.h"
#include "platform/ConnectionSecurity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A POP3 client for one mailbox connection over plain TCP, STLS or implicit
// TLS: USER/PASS login, STAT, LIST, NOOP, TOP n 0, RETR, DELE and QUIT.
// Every call blocks; each wait for a reply gives up after kReplyIdleLimitMs
// without (decrypted) data. A reply is positive when it begins with "+OK".
// Operations report failure as false; the text of the failing reply, or the
// reason a connection could not be secured, is kept for GetLastReply.
class CPop3Session
{
public:
    static constexpr int kReplyIdleLimitMs = 2000;

    CPop3Session() = default;
    // Sends QUIT when still connected, then closes the socket.
    virtual ~CPop3Session();
    CPop3Session(const CPop3Session&) = delete;
    CPop3Session& operator=(const CPop3Session&) = delete;

    // Connects, secures the connection as security asks (see OpenChannel),
    // then sends USER and PASS. False when the socket, the lookup or the
    // connection fails (last reply unchanged), when the connection cannot be
    // secured (the reason is the last reply; USER and PASS are never sent),
    // or when the greeting, USER or PASS fails (the session is closed with
    // QUIT and the failing reply is the last reply). A session still
    // connected or holding a socket is closed first.
    bool Open(const std::string& host, const std::string& user, const std::string& password, std::uint16_t port,
              const CConnectionSecurity& security = {});
    // Open without the login: connects and reads the greeting; with implicit
    // TLS after a handshake right after the connect, with STLS followed by
    // CAPA, which must list STLS, and STLS, which must be accepted, and the
    // handshake. False as Open; the server's certificate, when one came, is
    // described by GetServerCertificate(). Close ends the session.
    bool OpenChannel(const std::string& host, std::uint16_t port, const CConnectionSecurity& security = {});
    // Sends QUIT (the server then carries out the DELE marks) and closes the
    // socket. True when QUIT was answered positively; false when not
    // connected. The QUIT reply never replaces the last reply.
    bool Close();
    // STAT: message count and total size in octets. Needs "+OK" in upper case
    // and two numbers.
    bool Stat(int& count, int& totalSize);
    // LIST: loads the size table (after a STAT when none was issued on this
    // connection).
    bool List();
    // Size in octets of message number (from 1); loads the table first when
    // needed. False when the table cannot be loaded or has no such message.
    bool GetMessageSize(int number, std::uint32_t& size);
    bool Noop();
    // RETR: the whole message into out. Fails before sending anything when
    // the message's size is not known.
    bool Retr(int number, CMessageText& out);
    // TOP number 0: the message's header into out; as Retr otherwise.
    bool Top(int number, CMessageText& out);
    // DELE: marks the message; loads the size table first when needed.
    bool Dele(int number);
    std::string GetLastReply() const { return m_strLastReply; }

    bool IsConnected() const { return m_bConnected; }
    bool IsSecure() const { return m_link.IsSecure(); }
    // What the last TLS handshake of this session learned of the server's
    // certificate (verdict Unknown after a plain connect).
    const CServerCertificate& GetServerCertificate() const { return m_link.GetServerCertificate(); }
    int GetMessageCount() const { return m_nMessageCount; }

    // Reply readers, one per reply shape. Each fails on a negative, broken,
    // late or cut-off reply.
    virtual bool ReadStatReply(int& count, int& totalSize);
    virtual bool ReadLineReply();
    virtual bool ReadListReply(int expectedCount);
    virtual bool ReadMessageReply(CMessageText& out, std::uint32_t size);
    // Receives until the data received so far ends with the terminator,
    // which is cut off. reply starts with room for capacity bytes and grows
    // by growthStep (or half its size, if more) when a receive overfills it. Fails on silence, a close or an
    // error (what arrived becomes the last reply), on a reply that does not
    // begin with "+OK" in any case, and, for a multi-line reply, as soon as
    // its first line has arrived when that line is negative.
    virtual bool ReadUntil(std::string& reply, std::size_t capacity, std::string_view terminator, std::size_t growthStep);

private:
    bool SendCommand(const std::string& line);
    bool SendAndReadLine(const std::string& line);
    bool FetchMessage(const char* command, int number, CMessageText& out);
    bool StoreFailure(std::string text);
    bool StartTls(const std::string& host, const CConnectionSecurity& security);
    bool UpgradeWithStls(const std::string& host, const CConnectionSecurity& security);
    void Abandon();

    CSocketLink m_link;
    int m_nMessageCount = 0;
    bool m_bListLoaded = false;
    bool m_bStatDone = false;
    std::vector<std::uint32_t> m_sizes;
    bool m_bConnected = false;
    std::string m_strLastReply;
    int m_nTimeout = kReplyIdleLimitMs;
    std::vector<char> m_receiveBuffer; // what one receive takes in, kept between replies
};
