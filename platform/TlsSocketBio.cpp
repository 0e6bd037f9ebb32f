/*
 * Adapts a socket handle to an OpenSSL BIO so that TLS reads give up after a bounded time.
 * CreateBio stores this object in the BIO, and the static Read, Write and Control callbacks fetch
 * it back. Read waits in ReadSome for the socket for up to NextWaitMs, cut into slices when a
 * keep-waiting check is set. The owning channel sets a deadline before each operation, which also
 * clears the Stopped, TimedOut and WaitFailed flags; ReadSome sets them, and the channel reads
 * them back.
 */
#include "platform/TlsSocketBio.h"

#include <openssl/bio.h>

#include <algorithm>

namespace {

// The longest a sliced wait goes without asking whether to go on.
constexpr unsigned kWaitSliceMs = 50;

} // namespace

CTlsSocketBio::CTlsSocketBio(CSocketApi::Handle handle, unsigned idleLimitMs)
    : m_hSocket(handle), m_nIdleLimitMs(idleLimitMs)
{
}

bio_method_st* CTlsSocketBio::Method()
{
    // Made once and kept for the program's life, as OpenSSL's own methods are.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zolvane socket layer");
        if (made != nullptr) {
            BIO_meth_set_read(made, Read);
            BIO_meth_set_write(made, Write);
            BIO_meth_set_ctrl(made, Control);
            BIO_meth_set_create(made, Create);
        }
        return made;
    }();
    return method;
}

bio_st* CTlsSocketBio::CreateBio()
{
    BIO_METHOD* method = Method();
    if (method == nullptr)
        return nullptr;
    BIO* bio = BIO_new(method);
    if (bio != nullptr)
        BIO_set_data(bio, this);
    return bio;
}

void CTlsSocketBio::SetDeadline(Clock::time_point deadline)
{
    m_deadline = deadline;
    m_bTimedOut = false;
    m_bWaitFailed = false;
    m_bStopped = false;
}

unsigned CTlsSocketBio::NextWaitMs() const
{
    // Without a deadline, each wait may take the whole idle limit. Otherwise, with an idle limit
    // of 30000 and a deadline 120 ms away, the result is 120. A deadline that has passed gives 0,
    // a single poll.
    if (m_deadline == Clock::time_point::max())
        return m_nIdleLimitMs;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    return static_cast<unsigned>(std::clamp<long long>(left, 0, m_nIdleLimitMs));
}

int CTlsSocketBio::Create(bio_st* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

int CTlsSocketBio::Read(bio_st* bio, char* buffer, int count)
{
    auto* self = static_cast<CTlsSocketBio*>(BIO_get_data(bio));
    return self->ReadSome(bio, buffer, count);
}

int CTlsSocketBio::ReadSome(bio_st* bio, char* buffer, int count)
{
    BIO_clear_retry_flags(bio);
    const int ready = WaitSliced(NextWaitMs());
    if (ready == 0) {
        // A stop by the check is not marked as a time-out, so DescribeFailure can tell which one
        // happened.
        m_bTimedOut = !m_bStopped;
        // The retry flag makes OpenSSL report WANT_READ and keep its state, so the same read can
        // be repeated later.
        BIO_set_retry_read(bio);
        return -1;
    }
    if (ready < 0) {
        // No retry flag is set, so OpenSSL sees a hard failure.
        m_bWaitFailed = true;
        return -1;
    }
    // A negative count is passed as zero rather than converted to a huge size.
    const int received = CSocketApi::Receive(m_hSocket, buffer, static_cast<std::size_t>(std::max(count, 0)));
    if (received == 0)
        m_bPeerClosed = true;
    return received;
}

int CTlsSocketBio::WaitSliced(unsigned timeoutMs)
{
    if (!m_keepWaiting)
        return CSocketApi::WaitReadable(m_hSocket, timeoutMs);
    // For example, 120 ms runs slices of 50, 50 and 20 ms, asking the check after each empty one.
    // A slice never exceeds left, so left cannot wrap.
    for (unsigned left = timeoutMs;;) {
        const unsigned slice = std::min(left, kWaitSliceMs);
        const int ready = CSocketApi::WaitReadable(m_hSocket, slice);
        if (ready != 0)
            return ready;
        left -= slice;
        if (!m_keepWaiting()) {
            m_bStopped = true;
            return 0;
        }
        if (left == 0)
            return 0;
    }
}

int CTlsSocketBio::Write(bio_st* bio, const char* data, int count)
{
    // Writes never set a retry flag, so a failed send is final.
    BIO_clear_retry_flags(bio);
    auto* self = static_cast<CTlsSocketBio*>(BIO_get_data(bio));
    return CSocketApi::Send(self->m_hSocket, data, static_cast<std::size_t>(std::max(count, 0)));
}

long CTlsSocketBio::Control(bio_st* bio, int command, long, void*)
{
    // Nothing is buffered here, so a flush has nothing to do; OpenSSL asks
    // about the end of the stream to tell a close from a failure. Every
    // other request is one this BIO does not know.
    if (command == BIO_CTRL_FLUSH)
        return 1;
    if (command == BIO_CTRL_EOF)
        return static_cast<CTlsSocketBio*>(BIO_get_data(bio))->m_bPeerClosed ? 1 : 0;
    return 0;
}
