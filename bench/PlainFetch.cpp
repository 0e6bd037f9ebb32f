#include "bench/PlainFetch.h"

#include "bench/RawPop3.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

RunResult RunRawLoop(const CPrivateDovecot& dovecot)
{
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    CRawPop3 pop3;
    std::string reply;
    if (!pop3.Connect(dovecot.Host(), dovecot.Port()) || !pop3.Command("USER " + dovecot.User(), reply, false) ||
        !pop3.Command("PASS " + dovecot.Password(), reply, false) || !pop3.Command("STAT", reply, false)) {
        SetError(result, "raw loop login: " + pop3.Error());
        return result;
    }
    const int count = std::atoi(reply.c_str() + 3);
    if (!pop3.Command("LIST", reply, true)) {
        SetError(result, "raw loop LIST: " + pop3.Error());
        return result;
    }
    // "n size" per line: each message's buffer is made big enough up front,
    // as any client that reads LIST would.
    std::vector<std::size_t> sizes(static_cast<std::size_t>(count), 0);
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
    for (const auto& k : kept) {
        ++result.messages;
        const auto statusEnd = k.message.find("\r\n");
        result.octets += static_cast<std::int64_t>(k.message.size() - (statusEnd + 2));
    }
    kept.clear();
    result.seconds = Since(start);
    return result;
}

bool QueryMailboxSize(const CPrivateDovecot& dovecot, long& count, long long& octets, std::string& error)
{
    CRawPop3 pop3;
    std::string reply;
    if (!pop3.Connect(dovecot.Host(), dovecot.Port()) || !pop3.Command("USER " + dovecot.User(), reply, false) ||
        !pop3.Command("PASS " + dovecot.Password(), reply, false) || !pop3.Command("STAT", reply, false) ||
        std::sscanf(reply.c_str(), "+OK %ld %lld", &count, &octets) != 2) {
        error = "STAT failed: " + pop3.Error();
        return false;
    }
    pop3.Command("QUIT", reply, false);
    return true;
}
