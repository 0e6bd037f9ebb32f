#pragma once

#include "platform/SocketApi.h"

#include <chrono>
#include <utility>

struct bio_st;
struct bio_method_st;

// The bottom of a TLS connection: an OpenSSL BIO that moves the encrypted
// bytes through the socket layer, one send or recv each (so a closed peer
// never raises SIGPIPE), and bounds every wait for them. A read first waits
// for the socket to become readable, at most the idle limit and never past
// the current deadline; when that time passes it reports "try again", which
// OpenSSL turns into SSL_ERROR_WANT_READ with the TLS state kept as it was.
// With a keep-waiting check in place a wait is cut into slices and ends as
// soon as the check says so. Writes block, as the plain link's sends do.
class CTlsSocketBio
{
public:
    using Clock = std::chrono::steady_clock;

    CTlsSocketBio(CSocketApi::Handle handle, unsigned idleLimitMs);
    CTlsSocketBio(const CTlsSocketBio&) = delete;
    CTlsSocketBio& operator=(const CTlsSocketBio&) = delete;

    // A new BIO that reads and writes through this object, which must
    // outlive it; null when OpenSSL cannot make one.
    bio_st* CreateBio();
    // Reads from now on give up at deadline (and after the idle limit each);
    // clears the marks of the last read.
    void SetDeadline(Clock::time_point deadline);
    // No deadline beyond the idle limit of each read.
    void ClearDeadline() { SetDeadline(Clock::time_point::max()); }
    // Asked between slices of every wait from now on; an empty check lets
    // waits run their whole time.
    void SetKeepWaiting(CSocketApi::KeepWaiting keepWaiting) { m_keepWaiting = std::move(keepWaiting); }
    // The last read gave up because the keep-waiting check said so.
    bool Stopped() const { return m_bStopped; }
    // The last read gave up because its time passed.
    bool TimedOut() const { return m_bTimedOut; }
    // The last wait itself failed (not a time-out).
    bool WaitFailed() const { return m_bWaitFailed; }
    unsigned GetIdleLimitMs() const { return m_nIdleLimitMs; }

private:
    static bio_method_st* Method();
    static int Read(bio_st* bio, char* buffer, int count);
    static int Write(bio_st* bio, const char* data, int count);
    static long Control(bio_st* bio, int command, long number, void* pointer);
    static int Create(bio_st* bio);
    int ReadSome(bio_st* bio, char* buffer, int count);
    // Milliseconds the next wait may take: the idle limit, cut at the deadline.
    unsigned NextWaitMs() const;
    // Waits up to timeoutMs for the socket, in slices while a keep-waiting
    // check is in place: 1 readable, 0 time passed or stopped, -1 failed.
    int WaitSliced(unsigned timeoutMs);

    CSocketApi::Handle m_hSocket;
    unsigned m_nIdleLimitMs;
    Clock::time_point m_deadline = Clock::time_point::max();
    bool m_bTimedOut = false;
    bool m_bWaitFailed = false;
    bool m_bPeerClosed = false;
    bool m_bStopped = false;
    CSocketApi::KeepWaiting m_keepWaiting;
};
