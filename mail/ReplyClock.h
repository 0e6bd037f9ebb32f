#pragma once

#include "mail/Pop3Limits.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// The time bounds of one wait for a server: the idle limit, the bound on a
// reply as a whole, and the short grace a wait still gets once the owner
// has cleared its keep-running flag. It reads no clock of its own: every
// question comes with the time it is asked at.
class CReplyClock
{
public:
    using Clock = std::chrono::steady_clock;

    // What is waited for, which decides the bounds that apply.
    enum class EWait {
        connect,   // the TCP connection: only a cancel ends it early
        handshake, // the TLS handshake: the one-line bound as a whole (its steps have the idle limit of their own)
        line,      // a one-line reply: idle limit and the one-line bound
        multiLine, // a multi-line reply: idle limit and the average rate after its first while
    };

    enum class EVerdict { wait, idle, tooSlow, cancelled };

    CReplyClock(const CPop3Limits& limits, EWait wait, const std::atomic<bool>* keepRunning, Clock::time_point start)
        : m_limits(limits), m_eWait(wait), m_pKeepRunning(keepRunning), m_start(start), m_lastData(start)
    {
    }

    // Data arrived at now.
    void NoteData(Clock::time_point now) { m_lastData = now; }

    // Whether to wait on at now, with received bytes of the reply so far.
    // The first time the keep-running flag is seen clear starts the grace.
    EVerdict Judge(Clock::time_point now, std::size_t received)
    {
        if (m_pKeepRunning != nullptr && !m_pKeepRunning->load() && !m_cancelSeen)
            m_cancelSeen = now;
        if (m_cancelSeen && now - *m_cancelSeen >= Ms(m_limits.m_nCancelGraceMs))
            return EVerdict::cancelled;
        const auto elapsed = now - m_start;
        switch (m_eWait) {
        case EWait::connect:
            return EVerdict::wait;
        case EWait::handshake:
            return elapsed >= Ms(m_limits.m_nLineReplyMs) ? EVerdict::tooSlow : EVerdict::wait;
        case EWait::line:
            if (elapsed >= Ms(m_limits.m_nLineReplyMs))
                return EVerdict::tooSlow;
            break;
        case EWait::multiLine:
            if (elapsed >= Ms(m_limits.m_nSlowReplyAfterMs) && IsBelowRate(elapsed, received))
                return EVerdict::tooSlow;
            break;
        }
        return now - m_lastData >= Ms(m_limits.m_nIdleMs) ? EVerdict::idle : EVerdict::wait;
    }

private:
    static Clock::duration Ms(int milliseconds) { return std::chrono::milliseconds(milliseconds); }

    bool IsBelowRate(Clock::duration elapsed, std::size_t received) const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        return std::uint64_t(received) * 1000 < std::uint64_t(m_limits.m_nMinBytesPerSecond) * std::uint64_t(ms);
    }

    CPop3Limits m_limits;
    EWait m_eWait;
    const std::atomic<bool>* m_pKeepRunning;
    Clock::time_point m_start;
    Clock::time_point m_lastData;
    std::optional<Clock::time_point> m_cancelSeen;
};
