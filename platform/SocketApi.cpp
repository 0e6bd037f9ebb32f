/*
 * A thin layer over BSD sockets and Winsock for IPv4 TCP: create a stream, connect it either
 * blocking or in steps (StartConnect, then WaitConnected), send, receive, wait for data and close.
 * Addresses are 32-bit values in network byte order, coming from ParseDotted or Resolve, and they
 * go unchanged into the socket address. Name lookup goes through a replaceable resolver that all
 * threads share behind a mutex. When none is set, the system's getaddrinfo is used.
 */
#include "platform/SocketApi.h"

#include <mutex>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstring>

namespace {

#ifndef _WIN32
constexpr int kSendFlags = MSG_NOSIGNAL; // a closed peer must not kill the program
#else
constexpr int kSendFlags = 0;
#endif

// Takes only the first IPv4 address. s_addr is already in network byte order, as Connect expects.
bool SystemResolve(const std::string& host, std::uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    address = in->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

// Function-local statics are built on first use, and their initialisation is thread-safe.
std::mutex& ResolverLock()
{
    static std::mutex lock;
    return lock;
}

CSocketApi::Resolver& CurrentResolver()
{
    static CSocketApi::Resolver resolver;
    return resolver;
}

} // namespace

bool CSocketApi::Init()
{
#ifdef _WIN32
    WSADATA data;
    // Asks for Winsock 1.1; on other systems nothing needs starting.
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
#else
    return true;
#endif
}

CSocketApi::Handle CSocketApi::CreateStream()
{
    return static_cast<Handle>(socket(AF_INET, SOCK_STREAM, 0));
}

bool CSocketApi::Connect(Handle handle, std::uint32_t address, std::uint16_t port)
{
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    return connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
}

CSocketApi::EConnect CSocketApi::StartConnect(Handle handle, std::uint32_t address, std::uint16_t port)
{
    // The socket stays non-blocking after this call, whatever the result.
    if (!SetBlocking(handle, false))
        return EConnect::failed;
    if (Connect(handle, address, port))
        return EConnect::connected;
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK ? EConnect::pending : EConnect::failed;
#else
    return errno == EINPROGRESS ? EConnect::pending : EConnect::failed;
#endif
}

int CSocketApi::WaitConnected(Handle handle, unsigned timeoutMs)
{
    // Returns -1 for an invalid handle or a failed wait, 0 on timeout and 1 once connected.
    if (handle == kInvalidHandle)
        return -1;
#ifdef _WIN32
    fd_set writeSet;
    fd_set errorSet;
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    FD_SET(handle, &writeSet);
    FD_SET(handle, &errorSet);
    // For example, 2500 ms becomes 2 seconds and 500000 microseconds.
    timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    const int ready = select(0, nullptr, &writeSet, &errorSet, &limit);
#else
    pollfd entry{handle, POLLOUT, 0};
    // poll takes an int, so longer waits are cut to INT_MAX milliseconds.
    const int ready = poll(&entry, 1, timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs));
#endif
    if (ready <= 0)
        return ready < 0 ? -1 : 0;
    // Being writable only says the attempt ended; SO_ERROR tells a refused connection from a made
    // one.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0)
        return -1;
    return 1;
}

bool CSocketApi::SetBlocking(Handle handle, bool blocking)
{
#ifdef _WIN32
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(handle, FIONBIO, &nonBlocking) == 0;
#else
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
#endif
}

bool CSocketApi::SetNoDelay(Handle handle)
{
    const int on = 1;
    return setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

int CSocketApi::Send(Handle handle, const char* data, std::size_t count)
{
    // At most INT_MAX bytes go out per call, and send may take fewer, so the caller must loop on
    // the count returned.
    const auto sent = send(handle, data, static_cast<int>(count > INT_MAX ? INT_MAX : count), kSendFlags);
    return sent < 0 ? kSocketError : static_cast<int>(sent);
}

int CSocketApi::Receive(Handle handle, char* buffer, std::size_t count)
{
    const auto read = recv(handle, buffer, static_cast<int>(count > INT_MAX ? INT_MAX : count), 0);
    return read < 0 ? kSocketError : static_cast<int>(read);
}

int CSocketApi::WaitReadable(Handle handle, unsigned timeoutMs)
{
    if (handle == kInvalidHandle)
        return -1;
#ifdef _WIN32
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(handle, &readSet);
    timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    const int ready = select(0, &readSet, nullptr, nullptr, &limit);
#else
    // poll in place of select: the same wait, without select's limit on
    // descriptor numbers.
    pollfd entry{handle, POLLIN, 0};
    const int ready = poll(&entry, 1, timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs));
#endif
    // A hangup or a pending error also counts as ready, so the Receive that follows reports it.
    if (ready < 0)
        return -1;
    return ready == 0 ? 0 : 1;
}

void CSocketApi::Close(Handle handle)
{
#ifdef _WIN32
    closesocket(handle);
#else
    close(handle);
#endif
}

std::uint32_t CSocketApi::ParseDotted(const std::string& text)
{
    // Gives the address in network byte order, ready for Connect.
    return inet_addr(text.c_str());
}

bool CSocketApi::Resolve(const std::string& host, std::uint32_t& address)
{
    Resolver resolver;
    {
        std::lock_guard<std::mutex> guard(ResolverLock());
        // A copy is taken under the lock and called after the lock is released, so a slow lookup
        // never blocks SetResolver.
        resolver = CurrentResolver();
    }
    return resolver ? resolver(host, address) : SystemResolve(host, address);
}

void CSocketApi::SetResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> guard(ResolverLock());
    // An empty resolver restores the system lookup.
    CurrentResolver() = std::move(resolver);
}
