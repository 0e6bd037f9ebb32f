#pragma once

#include "platform/SocketApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A blocking IPv4 TCP client connection: six operations, each one call of
// the socket layer, reported as a flag. No buffering, no retries.
class CSocketLink
{
public:
    CSocketLink() = default;
    virtual ~CSocketLink();
    CSocketLink(const CSocketLink&) = delete;
    CSocketLink& operator=(const CSocketLink&) = delete;

    // Creates a stream socket and holds it; false when none could be made.
    // Call only while no socket is held.
    bool Create();
    // Connects the held socket. A dotted-decimal host is used as it stands,
    // anything else is looked up first; false when the lookup finds nothing
    // (no connection is tried) or the connection fails.
    bool Connect(const std::string& host, std::uint16_t port);
    // One send of the bytes; false when the send fails.
    bool Send(const char* data, std::size_t count);
    // One receive: bytes read, 0 when the peer closed, -1 on failure.
    int Receive(char* buffer, std::size_t count);
    // Waits for readability. False only when the wait itself fails (ready is
    // left as it was); otherwise true, with ready telling whether data (or a
    // close) is waiting before the timeout passed.
    bool WaitReadable(bool& ready, unsigned timeoutMs);
    // Closes the held socket, if any.
    void Close();

    bool IsHeld() const { return m_hSocket != CSocketApi::kInvalidHandle; }

private:
    CSocketApi::Handle m_hSocket = CSocketApi::kInvalidHandle;
};
