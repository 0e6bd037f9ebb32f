#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Thin layer over the system's socket calls: each function is exactly one
// system call (or one name lookup), so the mail code above keeps control of
// every step of a connection. Builds with POSIX sockets here and with
// Windows Sockets on Windows.
class CSocketApi
{
public:
#ifdef _WIN32
    using Handle = std::uintptr_t;
    static constexpr Handle kInvalidHandle = ~Handle(0);
#else
    using Handle = int;
    static constexpr Handle kInvalidHandle = -1;
#endif
    // What a failed send or receive returns, as the socket calls do.
    static constexpr int kSocketError = -1;
    // An IPv4 address in network byte order, as inet_addr gives it.
    static constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

    // Looks a host name up; true with the first IPv4 address (network byte
    // order) when the name resolves, false when it does not.
    using Resolver = std::function<bool(const std::string& host, std::uint32_t& address)>;
    // Asked between the slices of a long wait: false ends the wait early
    // (the caller was cancelled or its time is up). Empty: wait on.
    using KeepWaiting = std::function<bool()>;
    // What StartConnect achieved.
    enum class EConnect { connected, pending, failed };

    // One-time initialisation before the first socket; false when the
    // socket library cannot be used.
    static bool Init();

    // socket(AF_INET, SOCK_STREAM, 0); kInvalidHandle on failure.
    static Handle CreateStream();
    // connect() to an IPv4 address (network byte order) and port; false on failure.
    static bool Connect(Handle handle, std::uint32_t address, std::uint16_t port);
    // connect() without blocking: the socket is switched to non-blocking
    // mode first. pending means the connection is still being made (see
    // WaitConnected); the socket stays non-blocking until SetBlocking.
    static EConnect StartConnect(Handle handle, std::uint32_t address, std::uint16_t port);
    // Waits for a pending connect: 1 connected, 0 when the time passed,
    // -1 when the connection failed or the wait itself did.
    static int WaitConnected(Handle handle, unsigned timeoutMs);
    // Puts the socket in blocking (true) or non-blocking mode; false on failure.
    static bool SetBlocking(Handle handle, bool blocking);
    // setsockopt(TCP_NODELAY): small writes go out at once instead of
    // waiting for the acknowledgement of earlier ones; false on failure.
    static bool SetNoDelay(Handle handle);
    // One send() of the bytes; the byte count sent or kSocketError.
    static int Send(Handle handle, const char* data, std::size_t count);
    // One recv(); bytes read, 0 when the peer closed, kSocketError on failure.
    static int Receive(Handle handle, char* buffer, std::size_t count);
    // Waits until the socket is readable: 1 readable (a pending close counts),
    // 0 when the time passed, -1 when the wait itself failed.
    static int WaitReadable(Handle handle, unsigned timeoutMs);
    // closesocket()/close().
    static void Close(Handle handle);

    // inet_addr(): the dotted-decimal text as an address, or kAddressNone
    // (which is also what "255.255.255.255" gives).
    static std::uint32_t ParseDotted(const std::string& text);
    // Resolves a host name through the current resolver (the system's
    // IPv4 lookup unless a test has put its own in place).
    static bool Resolve(const std::string& host, std::uint32_t& address);
    // Replaces the resolver; an empty function puts the system's back.
    static void SetResolver(Resolver resolver);
};
