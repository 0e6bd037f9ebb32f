/*
 * A bare, blocking POP3 client over one IPv4 socket. Connect and each Command share ReadReply,
 * which appends received chunks to the caller's string until the reply ends with its terminator.
 * ReadReply fails as soon as the first three octets are not "+OK". Socket failures go through
 * Fail, which keeps the errno text in m_error for Error().
 */
#include "bench/RawPop3.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

CRawPop3::~CRawPop3()
{
    // A Connect that failed after socket() leaves m_fd open until this point.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CRawPop3::Connect(const std::string& host, int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0)
        return Fail("socket");
    // With SO_RCVTIMEO set, a recv that waits longer than kReceiveTimeoutSeconds returns -1, and
    // the reply fails with "recv".
    timeval limit{kReceiveTimeoutSeconds, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return Fail("address");
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fail("connect");
    std::string greeting;
    return ReadReply(greeting, false);
}

bool CRawPop3::Command(const std::string& line, std::string& reply, bool multiLine)
{
    const std::string command = line + "\r\n";
    std::size_t sent = 0;
    while (sent < command.size()) {
        // send may take only part of the command, so the rest is sent from where it stopped.
        // MSG_NOSIGNAL turns a closed peer into a send error instead of a SIGPIPE.
        const ssize_t n = ::send(m_fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return Fail("send");
        sent += static_cast<std::size_t>(n);
    }
    return ReadReply(reply, multiLine);
}

bool CRawPop3::ReadReply(std::string& reply, bool multiLine)
{
    const std::string_view terminator = multiLine ? "\r\n.\r\n" : "\r\n";
    reply.clear();
    for (;;) {
        const ssize_t n = ::recv(m_fd, m_chunk, sizeof m_chunk, 0);
        if (n <= 0)
            return Fail(n == 0 ? "server closed the connection" : "recv");
        reply.append(m_chunk, static_cast<std::size_t>(n));
        // Checked on every chunk once three octets have arrived, so a reply starting "-ERR" fails
        // before any terminator is awaited.
        if (reply.size() >= 3 && reply.compare(0, 3, "+OK") != 0) {
            m_error = "negative reply: " + reply.substr(0, reply.find("\r\n"));
            return false;
        }
        // Only the end of the whole buffer is compared, so a reply ending in "\r\n.\r\n" completes
        // no matter where the chunk boundaries fell.
        if (reply.size() >= terminator.size() &&
            std::string_view(reply).substr(reply.size() - terminator.size()) == terminator) {
            reply.resize(reply.size() - terminator.size());
            return true;
        }
    }
}

bool CRawPop3::Fail(const char* what)
{
    m_error = std::string(what) + ": " + std::strerror(errno);
    return false;
}
