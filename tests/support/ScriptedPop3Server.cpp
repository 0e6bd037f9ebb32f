/*
 * Runs a loopback POP3 server on its own thread that plays a list of scripts, one accepted
 * connection per script, strictly in their order. The constructor binds a free port and starts
 * Serve, which waits for each client and hands it to RunScript; that walks the script's steps,
 * writing bytes, reading and comparing lines, pausing or calling back, and then Drain records
 * whatever the client still writes until it leaves. Every byte read goes into that connection's
 * m_received and every fault into m_failures, both under m_lock, so tests can read them while the
 * thread runs. m_stopping, set by the destructor, cuts waits for a silent or non-reading client to
 * about 300 ms.
 */
#include "tests/support/ScriptedPop3Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

// While the test runs, each wait for a connection or for a byte gives up on the client after five
// seconds.
constexpr int kAcceptLimitMs = 5000;
constexpr int kReadLimitMs = 5000;
// Once the test is over, how long the server still waits for a client.
constexpr int kStoppingLimitMs = 300;
// Waits are split into 20 ms polls so that m_stopping is noticed between them; a 5000 ms wait is
// 250 polls.
constexpr int kWaitSliceMs = 20;

// A flood is written in blocks of about this size.
constexpr std::size_t kFloodBlock = 64u << 10;

// True when fd has data, a pending connection or a closed peer within the time given; a poll error
// of -1 counts as not readable.
bool WaitReadable(int fd, int milliseconds)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

} // namespace

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Send(std::string bytes)
{
    m_steps.push_back({Step::Kind::send, std::move(bytes)});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::SendPieces(std::vector<std::string> pieces)
{
    // No pause comes before the first piece, so three pieces add two 40 ms pauses.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            Pause(kPieceGapMs);
        Send(std::move(pieces[i]));
    }
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Expect(std::string line)
{
    m_steps.push_back({Step::Kind::expect, std::move(line)});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Pause(int milliseconds)
{
    m_steps.push_back({Step::Kind::pause, {}, milliseconds});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Quiet(int milliseconds)
{
    m_steps.push_back({Step::Kind::quiet, {}, milliseconds});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Trickle(std::string bytes, int gapMs)
{
    m_steps.push_back({Step::Kind::trickle, std::move(bytes), gapMs});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Flood(std::size_t count, std::string unit)
{
    // count is the total number of bytes to write, not a number of units.
    m_steps.push_back({Step::Kind::flood, std::move(unit), 0, {}, count});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Close()
{
    m_steps.push_back({Step::Kind::close, {}});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Call(std::function<void()> action)
{
    // The action runs on the server's thread between two steps, and the script waits until it
    // returns.
    m_steps.push_back({Step::Kind::call, {}, 0, std::move(action)});
    return *this;
}

CScriptedPop3Server::Script& CScriptedPop3Server::Script::Append(const Script& more)
{
    // Copies the steps of more, so more can still be used for another connection.
    m_steps.insert(m_steps.end(), more.m_steps.begin(), more.m_steps.end());
    return *this;
}

CScriptedPop3Server::Script CScriptedPop3Server::MailboxLogin(const std::string& capa, const std::string& user,
                                                              const std::string& password)
{
    Script script = Script()
                        .Send("+OK ready\r\n")
                        .Expect("USER " + user + "\r\n")
                        .Send("+OK\r\n")
                        .Expect("PASS " + password + "\r\n")
                        .Send("+OK\r\n")
                        .Expect("CAPA\r\n");
    // With an empty capa the CAPA line is still read but left unanswered, so whatever the caller
    // appends decides what the client sees next.
    if (!capa.empty())
        script.Send(capa);
    return script;
}

CScriptedPop3Server::CScriptedPop3Server(std::vector<Script> connections)
    : m_scripts(std::move(connections)), m_received(m_scripts.size())
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back into m_port.
    address.sin_port = 0;
    // On failure the thread is never started, so Port stays 0, Accepted stays 0 and Failures says
    // why.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 8) != 0) {
        Fail("cannot listen on 127.0.0.1");
        return;
    }
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, once m_port and m_received are ready.
    m_thread = std::thread([this] { Serve(); });
}

CScriptedPop3Server::~CScriptedPop3Server()
{
    // Set before joining, so a wait for a lingering client ends once it has lasted 300 ms rather
    // than running to its five-second limit.
    m_stopping = true;
    Finish();
    // The listener is closed only after the thread has joined, so Serve never polls a closed
    // descriptor.
    if (m_listener >= 0)
        close(m_listener);
}

bool CScriptedPop3Server::WaitForClient(int fd, int milliseconds)
{
    // Counts slices rather than clock time; a wait that is already past 300 ms when m_stopping is
    // set ends at the next slice.
    for (int waited = 0; waited < milliseconds; waited += kWaitSliceMs) {
        if (m_stopping && waited >= kStoppingLimitMs)
            return false;
        if (WaitReadable(fd, kWaitSliceMs))
            return true;
    }
    return false;
}

void CScriptedPop3Server::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::string CScriptedPop3Server::Received(std::size_t connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An index with no script yields an empty string.
    return connection < m_received.size() ? m_received[connection] : std::string();
}

std::string CScriptedPop3Server::Failures()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failures;
}

void CScriptedPop3Server::Fail(const std::string& what)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Each fault ends with a newline, so Failures stays empty exactly when nothing was recorded.
    m_failures += what + "\n";
}

void CScriptedPop3Server::Serve()
{
    // Connections are served one after another; a client that connects early waits in the listen
    // backlog of 8 until the previous script is done.
    for (std::size_t i = 0; i < m_scripts.size(); ++i) {
        if (!WaitForClient(m_listener, kAcceptLimitMs))
            return; // the client never came: nothing more to serve
        const int client = accept(m_listener, nullptr, nullptr);
        // An accept error ends serving, and the remaining scripts never run.
        if (client < 0)
            return;
        // Counted before the script runs, so Accepted rises as soon as a client is taken.
        ++m_accepted;
        RunScript(client, m_scripts[i], i);
    }
}

void CScriptedPop3Server::RunScript(int client, const Script& script, std::size_t index)
{
    for (const auto& step : script.m_steps) {
        switch (step.kind) {
        case Script::Step::Kind::send:
            WriteAll(client, step.bytes.data(), step.bytes.size());
            break;
        case Script::Step::Kind::trickle:
            TrickleBytes(client, step.bytes, step.milliseconds);
            break;
        case Script::Step::Kind::flood:
            FloodBytes(client, step.bytes, step.count);
            break;
        case Script::Step::Kind::pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
            break;
        case Script::Step::Kind::quiet:
            ExpectQuiet(client, index, step.milliseconds);
            break;
        case Script::Step::Kind::close:
            // Close returns without Drain, so nothing the client writes afterwards is recorded.
            close(client);
            return;
        case Script::Step::Kind::call:
            step.action();
            break;
        case Script::Step::Kind::expect: {
            std::string line;
            // A timeout or hang-up before a whole line ends the connection; line then holds the
            // partial bytes, or is empty when none came.
            if (!ReadLine(client, index, line)) {
                Fail("connection " + std::to_string(index) + ": expected " + step.bytes + " but the client sent " +
                     (line.empty() ? std::string("nothing") : line));
                close(client);
                return;
            }
            // A wrong line is only recorded: the script goes on and its later steps still run.
            if (line != step.bytes)
                Fail("connection " + std::to_string(index) + ": expected " + step.bytes + " got " + line);
            break;
        }
        }
    }
    Drain(client, index);
    close(client);
}

bool CScriptedPop3Server::ReadLine(int client, std::size_t index, std::string& line)
{
    char byte = 0;
    // Reads one byte per recv so that bytes after the CRLF stay in the socket for the next Expect
    // or for Drain; a closed peer makes recv return 0 and ends the loop.
    while (WaitForClient(client, kReadLimitMs) && recv(client, &byte, 1, 0) == 1) {
        line.push_back(byte);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Recorded byte by byte, so Received also shows a line that was never completed.
            m_received[index].push_back(byte);
        }
        // Only CRLF ends a line; a bare LF is kept and reading goes on.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            return true;
    }
    return false;
}

void CScriptedPop3Server::ExpectQuiet(int client, std::size_t index, int milliseconds)
{
    // Nothing readable for the whole time is the passing case.
    if (!WaitReadable(client, milliseconds))
        return;
    char buffer[4096];
    // Takes one read of at most 4096 bytes; anything more stays for later steps, and a result of 0
    // or less is reported as a close.
    const auto count = recv(client, buffer, sizeof buffer, 0);
    const std::string sent = count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received[index] += sent;
    }
    Fail("connection " + std::to_string(index) + ": expected nothing but the client sent " +
         (count > 0 ? sent : std::string("a close")));
}

void CScriptedPop3Server::Drain(int client, std::size_t index)
{
    // Past the end of its script the server records what the client still
    // writes and answers a QUIT, so that closing never waits for a reply.
    std::string pending;
    char buffer[4096];
    // Ends when the client stays silent for the read limit, or after 300 ms once the server is
    // stopping.
    while (WaitForClient(client, kReadLimitMs)) {
        const auto count = recv(client, buffer, sizeof buffer, 0);
        // Zero means the client hung up, the usual end; an error also ends draining.
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<std::size_t>(count));
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_received[index].append(buffer, static_cast<std::size_t>(count));
        }
        // pending holds everything since the last QUIT, so a QUIT split across two reads is still
        // found.
        if (pending.find("QUIT\r\n") != std::string::npos) {
            // Cleared so each QUIT gets exactly one reply.
            pending.clear();
            // 9 is the length of the reply including its CRLF.
            WriteAll(client, "+OK bye\r\n", 9);
        }
    }
}

bool CScriptedPop3Server::WriteAll(int client, const char* data, std::size_t size)
{
    std::size_t done = 0;
    // Adds up every 20 ms poll without room to write over the whole call, and is not reset after
    // progress.
    int stalledMs = 0;
    while (done < size) {
        // A client that reads nothing more and keeps the connection open
        // holds the server only until the test is over.
        pollfd entry{client, POLLOUT, 0};
        if (poll(&entry, 1, kWaitSliceMs) <= 0) {
            stalledMs += kWaitSliceMs;
            if (m_stopping && stalledMs >= kStoppingLimitMs)
                return false;
            continue;
        }
        // MSG_NOSIGNAL makes a write to a closed client return an error instead of raising
        // SIGPIPE; MSG_DONTWAIT lets a partial write return so the loop sends the rest.
        const auto sent = send(client, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        done += sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    return true;
}

bool CScriptedPop3Server::TrickleBytes(int client, const std::string& bytes, int gapMs)
{
    for (char byte : bytes) {
        // m_stopping is checked before each byte, so teardown stops a trickle within one gap.
        if (m_stopping || !WriteAll(client, &byte, 1))
            return false;
        // The gap follows every byte, the last one too, so n bytes take about n times gapMs.
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return true;
}

void CScriptedPop3Server::FloodBytes(int client, const std::string& unit, std::size_t count)
{
    std::string block;
    // Packs whole units up to 64 KiB: the default 64-byte unit fits 1024 times, exactly 65536
    // bytes. An empty unit, or one longer than the block, leaves the block empty and nothing is
    // written.
    while (!unit.empty() && block.size() + unit.size() <= kFloodBlock)
        block += unit;
    for (std::size_t sent = 0; sent < count && !block.empty(); sent += block.size()) {
        // The last write is cut to what remains, possibly in mid-unit: count 100000 with
        // 65536-byte blocks writes 65536, then 34464; a failed write stops the flood.
        if (!WriteAll(client, block.data(), std::min(block.size(), count - sent)))
            return;
    }
}
