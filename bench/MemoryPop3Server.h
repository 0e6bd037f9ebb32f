#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

// A POP3 server for benchmarks that serves a fixed mailbox from memory on
// 127.0.0.1, on one port in plain text and on another over implicit TLS,
// from a child process of its own, one session at a time. Unlike Dovecot,
// which relays a TLS session through its login process for as long as it
// lasts, it does TLS in the process that serves the session, so that the
// two ports differ in TLS alone. It knows USER, PASS, STAT, LIST, TOP, RETR,
// NOOP, DELE (which deletes nothing), RSET and QUIT; every reply goes out
// in one write.
class CMemoryPop3Server
{
public:
    // The messages come with LF or CR LF line ends from makeMessages, which
    // runs in the child, so that they take no room in this process (nor in
    // the processes it starts later, whose sizes a benchmark measures).
    using CMessageMaker = std::function<std::vector<std::string>()>;

    // The login it accepts.
    CMemoryPop3Server(std::string user, std::string password);
    ~CMemoryPop3Server();
    CMemoryPop3Server(const CMemoryPop3Server&) = delete;
    CMemoryPop3Server& operator=(const CMemoryPop3Server&) = delete;

    // Starts serving the messages, the TLS port showing the certificate
    // (PEM, with its chain) and key files given; returns once they are
    // served, false with the reason in error.
    bool Start(const CMessageMaker& makeMessages, const std::string& certificateFile, const std::string& keyFile,
               std::string& error);
    // Stops the child; also done on destruction.
    void Stop();

    int GetPlainPort() const { return m_nPlainPort; }
    int GetTlsPort() const { return m_nTlsPort; }
    long GetMessageCount() const { return m_nCount; }
    // The octets of the messages as served (CR LF line ends).
    long long GetOctets() const { return m_nOctets; }

private:
    struct Message
    {
        std::string top;  // the whole TOP n 0 reply
        std::string retr; // the whole RETR n reply
        std::size_t octets;
    };

    // What one session has said so far.
    struct Session
    {
        std::string user;
        bool loggedIn = false;
        bool quit = false;
    };

    void Prepare(const std::vector<std::string>& messages);
    [[noreturn]] void Serve(int plainListener, int tlsListener, ssl_ctx_st* context) const;
    void ServeSession(int connection, ssl_st* ssl) const;
    std::string Answer(const std::string& line, Session& session) const;
    std::string AnswerLoggedIn(const std::string& command, const std::string& argument) const;
    const Message* Find(const std::string& number) const;

    std::vector<Message> m_messages;
    std::string m_strUser;
    std::string m_strPassword;
    long m_nCount = 0;
    long long m_nOctets = 0;
    int m_nPlainPort = 0;
    int m_nTlsPort = 0;
    pid_t m_child = -1;
};
