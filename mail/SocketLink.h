#pragma once

#include "platform/ServerCertificate.h"
#include "platform/SocketApi.h"
#include "platform/TlsChannel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A blocking IPv4 TCP client connection: six operations, each one call of
// the socket layer (the connect a sliced wait), reported as a flag. No
// buffering, no retries. Once StartTls has succeeded, Send, Receive and
// WaitReadable keep their contracts but carry the decrypted data of a TLS
// session instead.
class CSocketLink
{
public:
    CSocketLink() = default;
    virtual ~CSocketLink();
    CSocketLink(const CSocketLink&) = delete;
    CSocketLink& operator=(const CSocketLink&) = delete;

    // Creates a stream socket and holds it; false when none could be made.
    // Call only while no socket is held.
    bool Create();
    // Connects the held socket. A dotted-decimal host is used as it stands,
    // anything else is looked up first; false when the lookup finds nothing
    // (no connection is tried), the connection fails, or keepWaiting (asked
    // between slices of the wait for the connection) says to stop.
    bool Connect(const std::string& host, std::uint16_t port, const CSocketApi::KeepWaiting& keepWaiting = {});
    // Takes over a socket that is already connected (one end of a
    // socketpair, say, for a server in the same process); it is held and
    // closed as a created one. Call only while no socket is held.
    void Adopt(CSocketApi::Handle connected) { m_hSocket = connected; }
    // One send of the bytes; false when the send fails.
    bool Send(const char* data, std::size_t count);
    // Sends small writes at once (TCP_NODELAY), for commands sent ahead of
    // their replies; a socket that cannot do so stays as it was.
    void SendAtOnce() { CSocketApi::SetNoDelay(m_hSocket); }
    // One receive: bytes read, 0 when the peer closed, -1 on failure.
    int Receive(char* buffer, std::size_t count);
    // Waits for readability. False only when the wait itself fails (ready is
    // left as it was); otherwise true, with ready telling whether data (or a
    // close) is waiting before the timeout passed.
    bool WaitReadable(bool& ready, unsigned timeoutMs);
    // Ends the TLS session, if any (close_notify), and closes the held
    // socket, if any.
    void Close();

    // Puts TLS on the connected socket (see CTlsChannel::Start for the
    // checks and keepWaiting). False, with the reason for the user in
    // GetTlsError(), when the handshake or the certificate fails; the socket
    // then stays held but carries nothing more (sends and receives fail)
    // until Close. What was learned of the certificate stays in
    // GetServerCertificate() until the next StartTls.
    bool StartTls(const std::string& host, const std::string& pinnedFingerprint, unsigned stallLimitMs,
                  const CSocketApi::KeepWaiting& keepWaiting = {});
    bool IsSecure() const { return m_pTls != nullptr; }
    const std::string& GetTlsError() const { return m_strTlsError; }
    const CServerCertificate& GetServerCertificate() const { return m_certificate; }

    bool IsHeld() const { return m_hSocket != CSocketApi::kInvalidHandle; }

private:
    CSocketApi::Handle m_hSocket = CSocketApi::kInvalidHandle;
    std::unique_ptr<CTlsChannel> m_pTls;
    bool m_bTlsFailed = false;
    std::string m_strTlsError;
    CServerCertificate m_certificate;
};
