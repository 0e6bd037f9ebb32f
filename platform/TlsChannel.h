#pragma once

#include "platform/ServerCertificate.h"
#include "platform/SocketApi.h"
#include "platform/TlsSocketBio.h"

#include <cstddef>
#include <memory>
#include <string>

struct ssl_st;
struct ssl_ctx_st;
struct x509_store_ctx_st;

// A TLS client session over a connected socket that it does not own: the
// handshake with the certificate checks of a careful client, then encrypted
// sends and decrypted receives. Waits are bounded as the plain socket's are:
// WaitReadable reports data only once decrypted bytes are there (a record
// that arrives in part, or a message that carries no data, does not count),
// and no receive blocks longer than the stall limit given to Start.
class CTlsChannel
{
public:
    CTlsChannel();
    // Frees the session without a close_notify; the socket stays open.
    ~CTlsChannel();
    CTlsChannel(const CTlsChannel&) = delete;
    CTlsChannel& operator=(const CTlsChannel&) = delete;

    // Runs the handshake as a client of host on the connected socket: TLS 1.2
    // or later; SNI when host is a name; the certificate must chain to an
    // authority the system trusts (OpenSSL's default paths, which honour
    // SSL_CERT_FILE and SSL_CERT_DIR) and name host (or hold it as an IP
    // address when host is a dotted address). With a pinned fingerprint the
    // certificate is accepted when, and only when, its SHA-256 equals it.
    // Each wait for the server is limited to stallLimitMs, and the handshake
    // ends early once keepWaiting (asked between slices of every wait) says
    // so. False, with the text for the user in GetError(), when the
    // handshake or the certificate fails; GetCertificate() tells what was
    // learned either way. A session started before is dropped first.
    bool Start(CSocketApi::Handle handle, const std::string& host, const std::string& pinnedFingerprint,
               unsigned stallLimitMs, const CSocketApi::KeepWaiting& keepWaiting = {});
    // Encrypts and sends all count bytes: count, or CSocketApi::kSocketError.
    int Send(const char* data, std::size_t count);
    // Up to count decrypted bytes; 0 when the server closed the session,
    // kSocketError on failure or when no data came within the stall limit.
    int Receive(char* buffer, std::size_t count);
    // 1 when decrypted data, a close or a failure waits (Receive then says
    // which), 0 when timeoutMs passed with none, -1 when the wait failed.
    int WaitReadable(unsigned timeoutMs);
    // Sends close_notify (without waiting for the server's) and ends the
    // session; the socket stays open. Harmless when not started.
    void Close();

    bool IsStarted() const { return m_pSsl != nullptr && m_bEstablished; }
    const std::string& GetError() const { return m_strError; }
    const CServerCertificate& GetCertificate() const { return m_certificate; }

private:
    bool Prepare(CSocketApi::Handle handle, const std::string& host);
    bool Handshake(const CSocketApi::KeepWaiting& keepWaiting);
    bool JudgeCertificate();
    bool Fail(const std::string& reason);
    std::string DescribeFailure(int result) const;
    static int Verify(int preverified, x509_store_ctx_st* store);
    void NoteCertificate(int preverified, x509_store_ctx_st* store);
    void FreeSession();

    ssl_ctx_st* m_pContext = nullptr;
    ssl_st* m_pSsl = nullptr;
    std::unique_ptr<CTlsSocketBio> m_pBio;
    std::string m_strHost;
    std::string m_strPin;
    bool m_bEstablished = false;
    int m_nFirstVerifyError = 0;
    CServerCertificate m_certificate;
    std::string m_strError;
};
