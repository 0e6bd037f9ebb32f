#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TLS server for tests of the TLS layer: it listens on 127.0.0.1, makes a
// fresh self-signed certificate (no names in it, so only a pin lets a
// client accept it), accepts one connection, runs the handshake and then
// its steps. Records are encrypted into memory and written by hand, so a
// step can cut one in two and stall between the pieces.
class CLoopbackTlsServer
{
public:
    struct Step
    {
        enum class Kind { record, splitRecord, keyUpdate, pause, close } kind;
        std::string text;
        std::size_t firstBytes = 0;
        int milliseconds = 0;
    };

    // One record carrying text.
    static Step Record(std::string text) { return {Step::Kind::record, std::move(text)}; }
    // One record carrying text, of which firstBytes go out at once and the
    // rest after milliseconds.
    static Step SplitRecord(std::string text, std::size_t firstBytes, int milliseconds)
    {
        return {Step::Kind::splitRecord, std::move(text), firstBytes, milliseconds};
    }
    // A TLS 1.3 key update: a record that carries no data.
    static Step KeyUpdate() { return {Step::Kind::keyUpdate, {}}; }
    static Step Pause(int milliseconds) { return {Step::Kind::pause, {}, 0, milliseconds}; }
    static Step Close() { return {Step::Kind::close, {}}; }

    explicit CLoopbackTlsServer(std::vector<Step> steps);
    ~CLoopbackTlsServer();
    CLoopbackTlsServer(const CLoopbackTlsServer&) = delete;
    CLoopbackTlsServer& operator=(const CLoopbackTlsServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The SHA-256 fingerprint of its certificate, "AB:CD:...".
    const std::string& Fingerprint() const { return m_strFingerprint; }
    // Set-up faults and failed steps; empty when all went well.
    std::string Failures();
    // The host name the client sent as SNI, empty when it sent none; known
    // once the handshake is over.
    std::string ServerName();

private:
    bool MakeCertificate();
    void Serve();
    void RunSteps(void* ssl, int client);
    bool WriteRecord(void* ssl, void* memory, int client, const Step& step);
    void Fail(const std::string& what);
    // Sleeps, but no longer once the server is being destroyed.
    void Sleep(int milliseconds);

    std::vector<Step> m_steps;
    void* m_pContext = nullptr; // SSL_CTX
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::string m_strFingerprint;
    std::mutex m_lock;
    std::string m_failures;
    std::string m_strServerName;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
