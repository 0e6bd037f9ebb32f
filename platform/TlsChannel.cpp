/*
 * Runs a client TLS session with OpenSSL over a socket that is already connected. Start runs three
 * steps in order. Prepare builds the context and the session and attaches a BIO made by
 * CTlsSocketBio. Handshake runs SSL_connect while the static Verify callback records the leaf
 * fingerprint and the first chain error. JudgeCertificate then decides by the pin or by the chain
 * result. Every failure goes through Fail, which stores the text for the user and frees the
 * session. Send, Receive, WaitReadable and Close set a deadline on the shared BIO object before
 * each OpenSSL call that can read, so every socket wait they cause is bounded.
 */
#include "platform/TlsChannel.h"

#include "platform/ConnectionSecurity.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>

namespace {

using Clock = CTlsSocketBio::Clock;

constexpr std::size_t kReadBufferBytes = 64 * 1024;

// Caps a byte count at INT_MAX for OpenSSL's int-sized calls. With a 32-bit int, 3,000,000,000
// becomes 2,147,483,647, so the call handles at most that many bytes and returns no more than
// that.
int ClampCount(std::size_t count)
{
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// Gives uppercase hex of the certificate's SHA-256 digest, with bytes joined by colons. Digest
// bytes 0xAB and 0x05 give "AB:05", and 32 bytes give 95 characters. The result is empty when the
// digest fails, and an empty fingerprint never equals a pin in JudgeCertificate.
std::string Sha256Fingerprint(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i != 0)
            text += ':';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

// The reason OpenSSL gave for the last failure of this thread, if any.
std::string LastLibraryError()
{
    const unsigned long code = ERR_peek_last_error();
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    return reason != nullptr ? reason : "";
}

} // namespace

CTlsChannel::CTlsChannel() = default;

CTlsChannel::~CTlsChannel()
{
    FreeSession();
}

bool CTlsChannel::Start(CSocketApi::Handle handle, const std::string& host, const std::string& pinnedFingerprint,
                        unsigned stallLimitMs, const CSocketApi::KeepWaiting& keepWaiting)
{
    // The old session is freed before m_pBio is replaced below. The old BIO, freed with that
    // session, points at the old CTlsSocketBio object.
    FreeSession();
    m_strHost = host;
    m_strPin = pinnedFingerprint;
    // Resets what Verify and JudgeCertificate fill in, so nothing from an earlier Start carries
    // into this verdict.
    m_nFirstVerifyError = X509_V_OK;
    m_certificate = {};
    m_strError.clear();
    m_pBio = std::make_unique<CTlsSocketBio>(handle, stallLimitMs);
    // Each step reports through Fail, which has already freed the session, so a false here leaves
    // nothing started.
    if (!Prepare(handle, host) || !Handshake(keepWaiting) || !JudgeCertificate())
        return false;
    // Only now does IsStarted turn true, which Send, Receive and WaitReadable require before they
    // touch the session.
    m_bEstablished = true;
    return true;
}

bool CTlsChannel::Prepare(CSocketApi::Handle handle, const std::string& host)
{
    // Drops errors queued by earlier OpenSSL calls on this thread, so LastLibraryError describes
    // only this setup.
    ERR_clear_error();
    if (handle == CSocketApi::kInvalidHandle)
        return Fail("The secure connection to " + host + " failed: not connected");
    m_pContext = SSL_CTX_new(TLS_client_method());
    if (m_pContext == nullptr)
        return Fail("The secure connection to " + host + " could not be set up: " + LastLibraryError());
    // TLS 1.0 and 1.1 are refused during negotiation.
    SSL_CTX_set_min_proto_version(m_pContext, TLS1_2_VERSION);
    // Every reply carries its own end mark, so a server that closes without
    // close_notify cuts nothing off unnoticed: treat it as a close.
    SSL_CTX_set_options(m_pContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Read what has arrived in one go, several records at a time, instead
    // of each record's header and body apart: fewer system calls on a long
    // RETR. Waits still count only decrypted data (WaitReadable).
    SSL_CTX_set_read_ahead(m_pContext, 1);
    // Gives read-ahead room for 64 KiB, so that one socket read can take several records.
    SSL_CTX_set_default_read_buffer_len(m_pContext, kReadBufferBytes);
    // Loads the system trust store. With SSL_VERIFY_PEER, a chain failure aborts the handshake
    // unless Verify returns 1, and Verify does that only when a pin is set.
    SSL_CTX_set_default_verify_paths(m_pContext);
    SSL_CTX_set_verify(m_pContext, SSL_VERIFY_PEER, Verify);
    m_pSsl = SSL_new(m_pContext);
    BIO* bio = m_pBio->CreateBio();
    if (m_pSsl == nullptr || bio == nullptr) {
        // BIO_free accepts null. This frees the BIO when only SSL_new failed, because no session
        // owns it yet. When only the BIO failed, Fail frees the session.
        BIO_free(bio);
        return Fail("The secure connection to " + host + " could not be set up: " + LastLibraryError());
    }
    // From here the session owns the BIO and SSL_free releases it, while the CTlsSocketBio object
    // itself stays with m_pBio.
    SSL_set_bio(m_pSsl, bio, bio);
    // Verify finds this object through the app data, so the app data has to be set before the
    // handshake.
    SSL_set_app_data(m_pSsl, this);
    // An address is checked against the certificate's IP entries and sent
    // as nothing; a name is checked against its DNS names and sent as SNI.
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pSsl), host.c_str()) != 1) {
        // The failed address parse leaves an error queued. Clearing it keeps it out of a later
        // failure text.
        ERR_clear_error();
        // A wildcard must be a whole label: *.example.com can match, but mail*.example.com cannot.
        SSL_set_hostflags(m_pSsl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(m_pSsl, host.c_str()) != 1 || SSL_set_tlsext_host_name(m_pSsl, host.c_str()) != 1)
            return Fail("The secure connection to " + host + " could not be set up: not a usable host name");
    }
    SSL_set_connect_state(m_pSsl);
    return true;
}

bool CTlsChannel::Handshake(const CSocketApi::KeepWaiting& keepWaiting)
{
    // The handshake has no overall deadline, but each read still waits at most the stall limit.
    m_pBio->ClearDeadline();
    m_pBio->SetKeepWaiting(keepWaiting);
    ERR_clear_error();
    const int result = SSL_connect(m_pSsl);
    // The check belongs to the caller's handshake only.
    m_pBio->SetKeepWaiting({});
    if (result == 1)
        return true;
    // Without a pin, a chain failure is what aborted SSL_connect. The user is then given the first
    // reason the verifier gave instead of the library's handshake error.
    if (m_nFirstVerifyError != X509_V_OK && m_strPin.empty()) {
        m_certificate.m_eVerdict = CServerCertificate::EVerdict::NotVerified;
        return Fail("The certificate of " + m_strHost + " could not be verified: " + m_certificate.m_strReason);
    }
    return Fail(DescribeFailure(result));
}

bool CTlsChannel::JudgeCertificate()
{
    using EVerdict = CServerCertificate::EVerdict;
    // Without a certificate, neither the pin nor the chain can be judged, so the session is
    // refused.
    X509* peer = SSL_get0_peer_certificate(m_pSsl);
    if (peer == nullptr)
        return Fail("The certificate of " + m_strHost + " could not be verified: the server sent none");
    // Computed again from the session's peer certificate, replacing the fingerprint
    // NoteCertificate took during verification.
    m_certificate.m_strFingerprint = Sha256Fingerprint(peer);
    if (!m_strPin.empty()) {
        // The pin is compared in normalized form but shown to the user as entered. A pin that
        // normalizes to nothing never matches.
        const std::string accepted = NormalizeFingerprint(m_strPin);
        if (!accepted.empty() && accepted == m_certificate.m_strFingerprint) {
            m_certificate.m_eVerdict = EVerdict::Pinned;
            return true;
        }
        m_certificate.m_eVerdict = EVerdict::PinMismatch;
        return Fail("The certificate of " + m_strHost +
                    " is not the one accepted for this account: it has the SHA-256 fingerprint " +
                    m_certificate.m_strFingerprint + ", the accepted one is " + m_strPin);
    }
    // The handshake already refused a certificate that failed; this only
    // makes sure nothing got through unverified.
    const long result = SSL_get_verify_result(m_pSsl);
    // Either check alone refuses: the first error recorded during the handshake, or the final
    // verify result.
    if (m_nFirstVerifyError != X509_V_OK || result != X509_V_OK) {
        if (m_certificate.m_strReason.empty())
            m_certificate.m_strReason = X509_verify_cert_error_string(result);
        m_certificate.m_eVerdict = EVerdict::NotVerified;
        return Fail("The certificate of " + m_strHost + " could not be verified: " + m_certificate.m_strReason);
    }
    m_certificate.m_eVerdict = EVerdict::Verified;
    return true;
}

std::string CTlsChannel::DescribeFailure(int result) const
{
    const std::string lead = "The secure connection to " + m_strHost + " failed: ";
    // Tried in order: a stop by the keep-waiting check, then the idle time-out, then the library's
    // reason, and a close only when OpenSSL gave no reason.
    const int error = SSL_get_error(m_pSsl, result);
    if (error == SSL_ERROR_WANT_READ && m_pBio->Stopped())
        return lead + "stopped waiting for the server";
    if (error == SSL_ERROR_WANT_READ && m_pBio->TimedOut())
        return lead + "no answer within " + std::to_string(m_pBio->GetIdleLimitMs()) + " ms";
    const std::string reason = LastLibraryError();
    if (!reason.empty())
        return lead + reason;
    return lead + "the server closed the connection";
}

// OpenSSL calls this for each certificate of the chain. It reaches the session through the store's
// ex data, and this object through the app data set in Prepare.
int CTlsChannel::Verify(int preverified, x509_store_ctx_st* store)
{
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = static_cast<CTlsChannel*>(SSL_get_app_data(ssl));
    self->NoteCertificate(preverified, store);
    // With a certificate accepted by hand the decision waits until the
    // whole certificate can be compared with it.
    return self->m_strPin.empty() ? preverified : 1;
}

void CTlsChannel::NoteCertificate(int preverified, x509_store_ctx_st* store)
{
    // X509_STORE_CTX_get0_cert gives the certificate being verified, the leaf, so fingerprinting
    // it once is enough.
    if (m_certificate.m_strFingerprint.empty()) {
        if (X509* leaf = X509_STORE_CTX_get0_cert(store))
            m_certificate.m_strFingerprint = Sha256Fingerprint(leaf);
    }
    // Keeps only the first failure, so later calls in the same chain walk do not overwrite the
    // reason shown to the user.
    if (preverified == 0 && m_nFirstVerifyError == X509_V_OK) {
        m_nFirstVerifyError = X509_STORE_CTX_get_error(store);
        m_certificate.m_strReason = X509_verify_cert_error_string(m_nFirstVerifyError);
    }
}

// Returns false so callers can write return Fail(...). GetError keeps the text after the session
// is gone.
bool CTlsChannel::Fail(const std::string& reason)
{
    m_strError = reason;
    FreeSession();
    ERR_clear_error();
    return false;
}

int CTlsChannel::Send(const char* data, std::size_t count)
{
    if (!IsStarted())
        return CSocketApi::kSocketError;
    // SSL_write with zero bytes returns 0, which the mapping below would turn into kSocketError.
    if (count == 0)
        return 0;
    // A write may have to read (a renegotiation); that read waits no longer
    // than a receive would.
    m_pBio->SetDeadline(Clock::now() + std::chrono::milliseconds(m_pBio->GetIdleLimitMs()));
    ERR_clear_error();
    // Partial-write mode is not enabled, so SSL_write returns only once all the clamped bytes are
    // written, or fails.
    const int written = SSL_write(m_pSsl, data, ClampCount(count));
    return written > 0 ? written : CSocketApi::kSocketError;
}

int CTlsChannel::Receive(char* buffer, std::size_t count)
{
    if (!IsStarted())
        return CSocketApi::kSocketError;
    if (count == 0)
        return 0;
    // Each receive may wait up to the stall limit from now. When that passes, SSL_read fails with
    // WANT_READ and this returns kSocketError.
    m_pBio->SetDeadline(Clock::now() + std::chrono::milliseconds(m_pBio->GetIdleLimitMs()));
    ERR_clear_error();
    const int read = SSL_read(m_pSsl, buffer, ClampCount(count));
    if (read > 0)
        return read;
    // SSL_ERROR_ZERO_RETURN means the server's close_notify or, with SSL_OP_IGNORE_UNEXPECTED_EOF,
    // a plain end of stream. Both return 0 as a closed connection.
    return SSL_get_error(m_pSsl, read) == SSL_ERROR_ZERO_RETURN ? 0 : CSocketApi::kSocketError;
}

int CTlsChannel::WaitReadable(unsigned timeoutMs)
{
    if (!IsStarted())
        return -1;
    // Bytes that are already decrypted and buffered need no wait.
    if (SSL_pending(m_pSsl) > 0)
        return 1;
    // One deadline covers the whole wait. With timeoutMs 200 and a stall limit of 30000, each BIO
    // read waits at most what is left of the 200 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Peeking decrypts whatever has arrived without taking it: a record
        // still coming in, or one that holds no data, leaves nothing to read.
        m_pBio->SetDeadline(deadline);
        ERR_clear_error();
        char byte = 0;
        const int peeked = SSL_peek(m_pSsl, &byte, 1);
        if (peeked > 0)
            return 1;
        // A failed socket wait must report -1. The check below would otherwise report it as
        // readable.
        if (m_pBio->WaitFailed())
            return -1;
        // Any other outcome, whether a close or a failure, counts as readable so that Receive
        // reports it.
        if (SSL_get_error(m_pSsl, peeked) != SSL_ERROR_WANT_READ)
            return 1;
        // WANT_READ before the deadline means the record is still partial or held no data, so the
        // loop waits out the rest.
        if (Clock::now() >= deadline)
            return 0;
    }
}

void CTlsChannel::Close()
{
    if (IsStarted()) {
        // Bounds any socket wait made by SSL_shutdown to one stall limit.
        m_pBio->SetDeadline(Clock::now() + std::chrono::milliseconds(m_pBio->GetIdleLimitMs()));
        ERR_clear_error();
        // A single call sends close_notify; the server's reply is not awaited.
        SSL_shutdown(m_pSsl);
    }
    FreeSession();
    ERR_clear_error();
}

void CTlsChannel::FreeSession()
{
    // SSL_free also frees the BIO attached in Prepare. The object in m_pBio survives until the
    // next Start replaces it.
    if (m_pSsl != nullptr)
        SSL_free(m_pSsl);
    m_pSsl = nullptr;
    if (m_pContext != nullptr)
        SSL_CTX_free(m_pContext);
    m_pContext = nullptr;
    m_bEstablished = false;
}
