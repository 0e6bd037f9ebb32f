#pragma once

#include <cstddef>
#include <cstdint>

// Every bound the POP3 session puts on a server, in one place. The product
// uses these values as they stand; tests and the fuzz target lower the
// times through CPop3Session::SetLimits so that they run quickly.
struct CPop3Limits
{
    // Longest silence within one wait for a reply, or for a TLS handshake
    // step: the server has stopped answering.
    int m_nIdleMs = 2000;
    // The most a one-line reply (and the TLS handshake) may take as a whole,
    // however steadily its bytes trickle in.
    int m_nLineReplyMs = 30000;
    // A multi-line reply may take longer, but once this long has passed since
    // it started it must have averaged m_nMinBytesPerSecond: a large message
    // on a slow link still arrives, a trickle does not hold the check.
    int m_nSlowReplyAfterMs = 30000;
    std::uint32_t m_nMinBytesPerSecond = 1024;
    // After the keep-running flag is seen clear, how long a wait still goes
    // on, so that the one DELE and the QUIT of a cancelled check still get
    // their replies from a server that answers promptly.
    int m_nCancelGraceMs = 500;
    // The longest a wait goes without looking at the flag and the clocks.
    int m_nWaitSliceMs = 50;

    // One-line replies, and the status line of a multi-line reply (RFC 2449
    // allows 512 octets; a few KB leave room for chatty servers).
    std::size_t m_nLineBytes = 8u << 10;
    // The CAPA listing as a whole.
    std::size_t m_nCapaBytes = 64u << 10;
    // The LIST reply as a whole: over a million messages.
    std::size_t m_nListBytes = 16u << 20;
    // The part of a TOP reply kept as the header; bytes beyond it are read
    // and dropped, so that the session stays in step.
    std::size_t m_nHeaderKeepBytes = 2u << 20;
    // A RETR or TOP reply may be twice the message's LIST size plus this.
    std::size_t m_nMessageSlackBytes = 64u << 10;
    // ... and never more than this, whatever LIST claimed.
    std::size_t m_nMessageCapBytes = 256u << 20;

    // With a server that takes pipelined commands (PIPELINING in CAPA), the
    // most commands sent ahead whose replies are still to be read, and the
    // most octets those replies may owe: a RETR its LIST size, a TOP its
    // LIST size up to m_nTopEstimateBytes. One command always fits.
    std::size_t m_nAheadCommands = 128;
    std::size_t m_nAheadBytes = 4u << 20;
    std::size_t m_nTopEstimateBytes = 16u << 10;

    // The most a RETR or TOP reply for a message of listedSize octets may hold.
    std::size_t MessageBound(std::uint32_t listedSize) const
    {
        const std::uint64_t bound = std::uint64_t(listedSize) * 2 + m_nMessageSlackBytes;
        return bound < m_nMessageCapBytes ? static_cast<std::size_t>(bound) : m_nMessageCapBytes;
    }
};
