/*
 * Manages one TCP client connection from start to end. Create makes the socket. Connect resolves
 * the host and waits for the connection in short slices. StartTls may then put a CTlsChannel on
 * the socket, and Close ends both. Send, Receive and WaitReadable go through the channel when one
 * is held and straight to the socket otherwise. After a failed StartTls they fail at once, so
 * nothing passes in the clear on a connection that was to be secured, and only Close clears that
 * state.
 */
#include "mail/SocketLink.h"

#include <utility>

namespace {

// The longest the wait for a connection goes without asking whether to go on.
constexpr unsigned kConnectSliceMs = 50;

} // namespace

CSocketLink::~CSocketLink()
{
    Close();
}

bool CSocketLink::Create()
{
    // A new socket starts with no certificate, so GetServerCertificate no longer shows one learned
    // on an earlier connection.
    m_certificate = {};
    m_hSocket = CSocketApi::CreateStream();
    return IsHeld();
}

bool CSocketLink::Connect(const std::string& host, std::uint16_t port, const CSocketApi::KeepWaiting& keepWaiting)
{
    // ParseDotted gives kAddressNone for anything that is not a dotted address, and only then is
    // the name looked up, so a dotted host skips the lookup.
    std::uint32_t address = CSocketApi::ParseDotted(host);
    if (address == CSocketApi::kAddressNone && !CSocketApi::Resolve(host, address))
        return false;
    // A pending result means the connection is still under way, and the loop below waits it out.
    CSocketApi::EConnect state = CSocketApi::StartConnect(m_hSocket, address, port);
    // Until the system gives up on the connection, or the caller does.
    while (state == CSocketApi::EConnect::pending) {
        // Each wait lasts at most kConnectSliceMs (50 ms), so a keepWaiting that turns false ends
        // the connect within about one slice. A positive result means connected, a negative one
        // failed, and zero that the slice ran out.
        const int done = CSocketApi::WaitConnected(m_hSocket, kConnectSliceMs);
        if (done != 0)
            state = done > 0 ? CSocketApi::EConnect::connected : CSocketApi::EConnect::failed;
        else if (keepWaiting && !keepWaiting())
            state = CSocketApi::EConnect::failed;
    }
    // The socket is set to blocking before it counts as connected, so later sends and receives
    // block. A failure to set it fails the connect.
    return state == CSocketApi::EConnect::connected && CSocketApi::SetBlocking(m_hSocket, true);
}

bool CSocketLink::Send(const char* data, std::size_t count)
{
    // With a TLS session held, the bytes go out encrypted through it.
    if (m_pTls)
        return m_pTls->Send(data, count) != CSocketApi::kSocketError;
    // After a failed StartTls, nothing is sent in the clear on the bare socket.
    if (m_bTlsFailed)
        return false;
    return CSocketApi::Send(m_hSocket, data, count) != CSocketApi::kSocketError;
}

int CSocketLink::Receive(char* buffer, std::size_t count)
{
    if (m_pTls)
        return m_pTls->Receive(buffer, count);
    if (m_bTlsFailed)
        return CSocketApi::kSocketError;
    return CSocketApi::Receive(m_hSocket, buffer, count);
}

bool CSocketLink::WaitReadable(bool& ready, unsigned timeoutMs)
{
    if (m_bTlsFailed) {
        ready = true; // the receive that follows reports the failure at once
        return true;
    }
    // A negative result is a failed wait and leaves ready untouched; zero means the timeout passed
    // and positive that something is waiting.
    const int result = m_pTls ? m_pTls->WaitReadable(timeoutMs) : CSocketApi::WaitReadable(m_hSocket, timeoutMs);
    if (result < 0)
        return false;
    ready = result > 0;
    return true;
}

void CSocketLink::Close()
{
    // The TLS session is ended before the socket is closed, since its close_notify goes out on
    // that socket.
    if (m_pTls) {
        m_pTls->Close();
        m_pTls.reset();
    }
    // Clearing the failed flag lets a later Create and Connect on the same object carry plain data
    // again.
    m_bTlsFailed = false;
    if (!IsHeld())
        return;
    CSocketApi::Close(m_hSocket);
    m_hSocket = CSocketApi::kInvalidHandle;
}

bool CSocketLink::StartTls(const std::string& host, const std::string& pinnedFingerprint, unsigned stallLimitMs,
                           const CSocketApi::KeepWaiting& keepWaiting)
{
    // Any earlier session is dropped first, so a failed start leaves no channel behind and Send
    // and Receive then see the failed flag.
    m_pTls.reset();
    m_strTlsError.clear();
    auto channel = std::make_unique<CTlsChannel>();
    const bool started = channel->Start(m_hSocket, host, pinnedFingerprint, stallLimitMs, keepWaiting);
    // The certificate is kept whether or not the start succeeded, so a rejected certificate can
    // still be shown next to the error.
    m_certificate = channel->GetCertificate();
    if (!started) {
        m_bTlsFailed = true;
        m_strTlsError = channel->GetError();
        return false;
    }
    // Only a channel whose start succeeded is kept.
    m_pTls = std::move(channel);
    return true;
}
