/*
 * Builds a throwaway key, certificate and server context, then listens on a loopback port and
 * serves one client on its own thread. After the handshake it records the SNI name and runs the
 * steps in order. For this it switches the connection's write side to a memory buffer, so each
 * record's encrypted bytes can be sent whole or in two parts. Set-up and step faults are collected
 * under m_lock as text lines for Failures. m_stopping cuts short the waits and sleeps so the
 * destructor can join the thread.
 */
#include "tests/support/LoopbackTlsServer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Serve gives up with a failure when no client connects within this time.
constexpr int kAcceptLimitMs = 5000;
// After its steps the server waits this long for the client to hang up.
constexpr int kHangUpLimitMs = 3000;
// The certificate is valid from an hour before it is made to an hour after, which covers small
// clock differences.
constexpr long kCertificateLifeSeconds = 3600;
constexpr int kSleepSliceMs = 20;

bool WriteAll(int fd, const char* data, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const auto sent = send(fd, data + done, count - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

std::string Drain(BIO* memory)
{
    std::string bytes;
    char buffer[4096];
    int read = 0;
    while ((read = BIO_read(memory, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(read));
    return bytes;
}

} // namespace

CLoopbackTlsServer::CLoopbackTlsServer(std::vector<Step> steps) : m_steps(std::move(steps))
{
    if (!MakeCertificate())
        return;
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 1) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Fail("cannot listen on 127.0.0.1");
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CLoopbackTlsServer::~CLoopbackTlsServer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_pContext));
}

bool CLoopbackTlsServer::MakeCertificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // Stored before any check, so the destructor frees the context even when making the
    // certificate fails.
    m_pContext = context;
    bool made = key != nullptr && certificate != nullptr && context != nullptr;
    if (made) {
        // Version value 2 means an X.509 v3 certificate; the issuer is set to the subject name
        // below, so it is self-signed.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -kCertificateLifeSeconds);
        X509_gmtime_adj(X509_getm_notAfter(certificate), kCertificateLifeSeconds);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("loopback test"),
                                   -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        made = X509_sign(certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, certificate) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    if (made) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        X509_digest(certificate, EVP_sha256(), digest, &length);
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Each digest byte becomes two uppercase hex digits and bytes are joined by colons, so
        // 0xAB followed by 0x01 gives "AB:01".
        for (unsigned int i = 0; i < length; ++i) {
            if (i != 0)
                m_strFingerprint += ':';
            m_strFingerprint += kHex[digest[i] >> 4];
            m_strFingerprint += kHex[digest[i] & 0x0F];
        }
    }
    // The context keeps its own references to what it uses, so the local ones are released on
    // success and failure alike.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!made)
        Fail("cannot make the test certificate");
    return made;
}

void CLoopbackTlsServer::Serve()
{
    // OpenSSL writes the handshake with write(): a client that hangs up
    // early would raise SIGPIPE, which this thread keeps to itself.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pollfd waiting{m_listener, POLLIN, 0};
    if (poll(&waiting, 1, kAcceptLimitMs) <= 0) {
        Fail("no client came");
        return;
    }
    const int client = accept(m_listener, nullptr, nullptr);
    if (client < 0) {
        Fail("accept failed");
        return;
    }
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_pContext));
    SSL_set_fd(ssl, client);
    // A client that refuses the certificate ends here; that is no fault.
    if (SSL_accept(ssl) == 1) {
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_strServerName = name != nullptr ? name : "";
        }
        RunSteps(ssl, client);
    }
    SSL_free(ssl);
    close(client);
}

void CLoopbackTlsServer::RunSteps(void* handle, int client)
{
    SSL* ssl = static_cast<SSL*>(handle);
    // From here on records go to memory first, to be written by hand.
    BIO* memory = BIO_new(BIO_s_mem());
    // set0 hands the memory buffer to the SSL object, which frees it in SSL_free; reads still come
    // from the socket.
    SSL_set0_wbio(ssl, memory);
    for (const Step& step : m_steps) {
        switch (step.kind) {
        case Step::Kind::pause:
            Sleep(step.milliseconds);
            break;
        case Step::Kind::close:
            // Shutting both ways down ends the connection at once, with no TLS close alert, and
            // skips the wait for the client to hang up.
            shutdown(client, SHUT_RDWR);
            return;
        default:
            if (!WriteRecord(ssl, memory, client, step))
                return;
        }
    }
    // After the last step the client gets up to kHangUpLimitMs, in 50 ms polls, to close. Whatever
    // it sends meanwhile is read and dropped, and a recv of zero or an error ends the wait.
    pollfd waiting{client, POLLIN, 0};
    char buffer[4096];
    for (int waited = 0; waited < kHangUpLimitMs && !m_stopping; waited += 50) {
        if (poll(&waiting, 1, 50) > 0 && recv(client, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

bool CLoopbackTlsServer::WriteRecord(void* handle, void* memoryHandle, int client, const Step& step)
{
    SSL* ssl = static_cast<SSL*>(handle);
    BIO* memory = static_cast<BIO*>(memoryHandle);
    // SSL_key_update only schedules the update; SSL_do_handshake writes its record into the memory
    // buffer.
    const bool made = step.kind == Step::Kind::keyUpdate
                          ? SSL_key_update(ssl, SSL_KEY_UPDATE_NOT_REQUESTED) == 1 && SSL_do_handshake(ssl) == 1
                          : SSL_write(ssl, step.text.data(), static_cast<int>(step.text.size())) > 0;
    if (!made) {
        Fail("cannot make a record");
        return false;
    }
    const std::string bytes = Drain(memory);
    // For example, a 40-byte record with firstBytes 5 goes out as 5 bytes, then a pause of
    // step.milliseconds, then 35 bytes. With firstBytes at or past the size, everything is sent at
    // once with no pause.
    const std::size_t first =
        step.kind == Step::Kind::splitRecord ? std::min(step.firstBytes, bytes.size()) : bytes.size();
    if (!WriteAll(client, bytes.data(), first))
        return false;
    if (first == bytes.size())
        return true;
    Sleep(step.milliseconds);
    return WriteAll(client, bytes.data() + first, bytes.size() - first);
}

void CLoopbackTlsServer::Sleep(int milliseconds)
{
    // Sleeps in 20 ms slices so the destructor's m_stopping ends it early; a 50 ms sleep runs as
    // 20, 20 and 10.
    for (int slept = 0; slept < milliseconds && !m_stopping; slept += kSleepSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSleepSliceMs, milliseconds - slept)));
}

void CLoopbackTlsServer::Fail(const std::string& what)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Fail runs on the server thread as well as in the constructor, while a test may call Failures
    // at any time, hence the lock.
    m_failures += what + "\n";
}

std::string CLoopbackTlsServer::Failures()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failures;
}

std::string CLoopbackTlsServer::ServerName()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strServerName;
}
