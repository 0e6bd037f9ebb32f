#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A POP3 server for protocol tests: it listens on 127.0.0.1, accepts one
// connection per script, replays exactly the bytes each script gives and
// records every byte the client writes. After its script a connection
// answers QUIT with "+OK bye" and records the rest. Scripts read like a transcript:
//
//   CScriptedPop3Server server({Script().Send("+OK ready\r\n").Expect("USER a\r\n")...});
class CScriptedPop3Server
{
public:
    class Script
    {
    public:
        // Writes these bytes to the client.
        Script& Send(std::string bytes);
        // Writes the bytes one receive at a time: each piece is sent after
        // a pause long enough for the client to read the one before it.
        Script& SendPieces(std::vector<std::string> pieces);
        // Reads one line (through its CRLF) from the client; a different
        // line is recorded as a failure.
        Script& Expect(std::string line);
        Script& Pause(int milliseconds);
        // Waits this long; anything the client writes meanwhile is recorded
        // as a failure (a client that must wait for a reply sends nothing).
        Script& Quiet(int milliseconds);
        // Writes the bytes one at a time, gapMs apart, until all are out or
        // the client has hung up.
        Script& Trickle(std::string bytes, int gapMs);
        // Writes count bytes made of unit over and over (by default lines of
        // text, never a line of one dot) as fast as the client takes them,
        // until all are out or the client has hung up; nothing of that size
        // is held in memory.
        Script& Flood(std::size_t count, std::string unit = std::string(62, 'x') + "\r\n");
        // Closes the connection at once.
        Script& Close();
        // Runs action on the server's thread at this point of the script.
        Script& Call(std::function<void()> action);
        // Goes on with the steps of more.
        Script& Append(const Script& more);

        struct Step
        {
            enum class Kind { send, expect, pause, quiet, close, call, trickle, flood } kind;
            std::string bytes;
            int milliseconds = 0;
            std::function<void()> action = {};
            std::size_t count = 0;
        };
        std::vector<Step> m_steps;
    };

    static constexpr int kPieceGapMs = 40;

    // CAPA replies: a server without capabilities, and one that takes
    // pipelined commands.
    static constexpr const char* kNoCapabilities = "-ERR unknown command\r\n";
    static constexpr const char* kPipelining = "+OK Capability list follows\r\nTOP\r\nUIDL\r\nPIPELINING\r\n.\r\n";
    // How a mailbox's session starts: the greeting, USER and PASS accepted,
    // and the CAPA asked right after logging in answered with capa (nothing
    // at all when capa is empty).
    static Script MailboxLogin(const std::string& capa = kNoCapabilities, const std::string& user = "joe",
                               const std::string& password = "secret");

    explicit CScriptedPop3Server(std::vector<Script> connections);
    ~CScriptedPop3Server();
    CScriptedPop3Server(const CScriptedPop3Server&) = delete;
    CScriptedPop3Server& operator=(const CScriptedPop3Server&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Waits until every script has run and its client has hung up (the
    // destructor waits only briefly for clients that are still there).
    void Finish();
    // Everything the client of connection n wrote, as received.
    std::string Received(std::size_t connection = 0);
    // Expect mismatches and other faults, empty when the client behaved.
    std::string Failures();
    // How many connections were accepted.
    int Accepted() const { return m_accepted.load(); }

private:
    void Serve();
    void RunScript(int client, const Script& script, std::size_t index);
    void Drain(int client, std::size_t index);
    bool TrickleBytes(int client, const std::string& bytes, int gapMs);
    void FloodBytes(int client, const std::string& unit, std::size_t count);
    // Writes all bytes unless the client hangs up or the test ends first.
    bool WriteAll(int client, const char* data, std::size_t size);
    bool ReadLine(int client, std::size_t index, std::string& line);
    void ExpectQuiet(int client, std::size_t index, int milliseconds);
    void Fail(const std::string& what);
    // Waits for data (or a connection) on fd; gives up sooner once the
    // server is being destroyed.
    bool WaitForClient(int fd, int milliseconds);

    std::vector<Script> m_scripts;
    std::vector<std::string> m_received;
    std::string m_failures;
    std::mutex m_lock;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
