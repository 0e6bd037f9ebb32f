/*
 * Measures the plainest POP3 fetch of a private Dovecot mailbox, over CRawPop3. Both timed runs
 * share one login path that sends USER, PASS and STAT, takes the count from STAT and leaves LIST's
 * reply behind. RunRawLoop then fetches the header and the whole text of each message, while
 * RunRawHeaderLoop fetches only the headers. Every reply is kept until QUIT has succeeded, and
 * only then are messages and octets counted and the clock read into RunResult. A failed step
 * records its reason through SetError and returns at once; QueryMailboxSize opens a connection of
 * its own and only reads STAT's two numbers.
 */
#include "bench/PlainFetch.h"

#include "bench/RawPop3.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// USER, PASS, STAT and LIST; the message count, and LIST's reply in reply.
bool LogInAndList(CRawPop3& pop3, const CPrivateDovecot& dovecot, int& count, std::string& reply, RunResult& result)
{
    // The chain stops at the first call that fails, so Error() describes that step; a STAT reply
    // such as "+OK 12 614400" is left in reply for the count below.
    if (!pop3.Connect(dovecot.Host(), dovecot.Port()) || !pop3.Command("USER " + dovecot.User(), reply, false) ||
        !pop3.Command("PASS " + dovecot.Password(), reply, false) || !pop3.Command("STAT", reply, false)) {
        SetError(result, "raw loop login: " + pop3.Error());
        return false;
    }
    // Skips the "+OK" and reads the first number, so "+OK 12 614400" gives 12.
    count = std::atoi(reply.c_str() + 3);
    if (!pop3.Command("LIST", reply, true)) {
        SetError(result, "raw loop LIST: " + pop3.Error());
        return false;
    }
    return true;
}

// The octets of a kept reply after its status line.
std::int64_t OctetsAfterStatus(const std::string& reply)
{
    const auto statusEnd = reply.find("\r\n");
    // Counts from the octet after the first CRLF to the end, so "+OK 3 octets\r\nabc" gives 3; the
    // terminator has already been cut off.
    return static_cast<std::int64_t>(reply.size() - (statusEnd + 2));
}

} // namespace

RunResult RunRawLoop(const CPrivateDovecot& dovecot)
{
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    CRawPop3 pop3;
    std::string reply;
    int count = 0;
    if (!LogInAndList(pop3, dovecot, count, reply, result))
        return result;
    // "n size" per line: each message's buffer is made big enough up front,
    // as any client that reads LIST would.
    std::vector<std::size_t> sizes(static_cast<std::size_t>(count), 0);
    // Each CRLF starts a scan of the line after it, so the status line itself is never scanned.
    // The last line, whose own CRLF went with the cut terminator, is still reached through the
    // CRLF before it. Lines that do not parse, or that name a number outside 1 to count, leave
    // their slot at 0.
    for (std::size_t pos = reply.find("\r\n"); pos != std::string::npos; pos = reply.find("\r\n", pos + 2)) {
        long number = 0;
        long size = 0;
        if (std::sscanf(reply.c_str() + pos + 2, "%ld %ld", &number, &size) == 2 && number >= 1 && number <= count)
            sizes[static_cast<std::size_t>(number) - 1] = static_cast<std::size_t>(size);
    }
    struct Kept
    {
        std::string header;
        std::string message;
    };
    std::vector<Kept> kept(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        Kept& k = kept[static_cast<std::size_t>(n) - 1];
        // The buffer is LIST's size plus 256 spare octets, so that the status line and the
        // terminator read in with the message fit as well.
        k.message.reserve(sizes[static_cast<std::size_t>(n) - 1] + 256);
        if (!pop3.Command("TOP " + std::to_string(n) + " 0", k.header, true) ||
            !pop3.Command("RETR " + std::to_string(n), k.message, true)) {
            SetError(result, "raw loop message " + std::to_string(n) + ": " + pop3.Error());
            return result;
        }
    }
    if (!pop3.Command("QUIT", reply, false)) {
        SetError(result, "raw loop QUIT: " + pop3.Error());
        return result;
    }
    // Counting happens only after QUIT has succeeded, so every earlier failure returns with
    // messages and octets still at zero.
    for (const auto& k : kept) {
        ++result.messages;
        result.octets += OctetsAfterStatus(k.message);
    }
    // Cleared before the clock is read, so freeing the kept replies falls inside the measured
    // seconds.
    kept.clear();
    result.seconds = Since(start);
    return result;
}

RunResult RunRawHeaderLoop(const CPrivateDovecot& dovecot)
{
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    CRawPop3 pop3;
    std::string reply;
    int count = 0;
    if (!LogInAndList(pop3, dovecot, count, reply, result))
        return result;
    // One kept TOP reply per message, so this run holds what the full run holds minus the message
    // texts.
    std::vector<std::string> headers(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        if (!pop3.Command("TOP " + std::to_string(n) + " 0", headers[static_cast<std::size_t>(n) - 1], true)) {
            SetError(result, "raw header loop message " + std::to_string(n) + ": " + pop3.Error());
            return result;
        }
    }
    if (!pop3.Command("QUIT", reply, false)) {
        SetError(result, "raw header loop QUIT: " + pop3.Error());
        return result;
    }
    for (const auto& header : headers) {
        ++result.messages;
        result.octets += OctetsAfterStatus(header);
    }
    headers.clear();
    result.seconds = Since(start);
    return result;
}

bool QueryMailboxSize(const CPrivateDovecot& dovecot, long& count, long long& octets, std::string& error)
{
    CRawPop3 pop3;
    std::string reply;
    // STAT is parsed straight from the reply, status included: "+OK 12 614400" sets count to 12
    // and octets to 614400, and a reply of any other shape fails like a failed command.
    if (!pop3.Connect(dovecot.Host(), dovecot.Port()) || !pop3.Command("USER " + dovecot.User(), reply, false) ||
        !pop3.Command("PASS " + dovecot.Password(), reply, false) || !pop3.Command("STAT", reply, false) ||
        std::sscanf(reply.c_str(), "+OK %ld %lld", &count, &octets) != 2) {
        error = "STAT failed: " + pop3.Error();
        return false;
    }
    // The outcome of QUIT is not checked, because both numbers are already in hand.
    pop3.Command("QUIT", reply, false);
    return true;
}
