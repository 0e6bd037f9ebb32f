/*
 * A POP3 server for benchmarks that serves a fixed set of messages from memory on two loopback
 * ports, one plain and one TLS. Start prepares the TLS context and both listeners, then forks. The
 * child builds the messages, stores each one's TOP and RETR replies in wire form, reports the
 * count and octets through a pipe, and then loops in Serve, handling one connection at a time.
 * Answer and AnswerLoggedIn turn each command line into one complete reply string. Stop kills and
 * reaps the child and is also called by the destructor.
 */
#include "bench/MemoryPop3Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kLineBreak = "\r\n";

// The message with CR LF line ends and every line that starts with a dot
// given a second one, as it goes on the wire.
std::string WireForm(const std::string& message)
{
    std::string wire;
    wire.reserve(message.size() + message.size() / 32);
    bool lineStart = true;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (lineStart && c == '.')
            wire += '.';
        // Only a bare LF gets a CR; an existing CR LF passes unchanged. For example, "a\n.b"
        // becomes "a\r\n..b\r\n".
        if (c == '\n' && (i == 0 || message[i - 1] != '\r'))
            wire += '\r';
        wire += c;
        lineStart = c == '\n';
    }
    // The text must end at a line start so the ".\r\n" terminator added in Prepare stands on its
    // own line; an empty message stays empty.
    if (!wire.empty() && !lineStart)
        wire += kLineBreak;
    return wire;
}

// A socket listening on 127.0.0.1 on a free port; -1 when none can be had.
int Listen(int& port)
{
    // The address is zeroed apart from loopback, so port 0 lets the kernel choose, and getsockname
    // then reads the chosen port back.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

bool WriteAll(int connection, ssl_st* ssl, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t left = text.size() - done;
        // SSL_write takes an int length, so TLS writes go in chunks of at most 1 GiB; MSG_NOSIGNAL
        // makes a closed peer return an error instead of raising SIGPIPE.
        const int chunk = static_cast<int>(std::min<std::size_t>(left, 1 << 30));
        const long written = ssl != nullptr ? SSL_write(ssl, text.data() + done, chunk)
                                            : send(connection, text.data() + done, left, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

long ReadSome(int connection, ssl_st* ssl, char* buffer, std::size_t size)
{
    // Positive counts are data; ServeSession ends the session on 0 and on errors alike.
    return ssl != nullptr ? SSL_read(ssl, buffer, static_cast<int>(size)) : recv(connection, buffer, size, 0);
}

std::string Upper(std::string text)
{
    // The lambda takes unsigned char so bytes above 127 never reach toupper as negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

CMemoryPop3Server::CMemoryPop3Server(std::string user, std::string password)
    : m_strUser(std::move(user)), m_strPassword(std::move(password))
{
}

// Each reply is built once here, so RETR and TOP answer with a stored string; the header is cut
// after the first blank line, or is the whole message when there is none, and every octet count is
// the wire size, dot stuffing included.
void CMemoryPop3Server::Prepare(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages) {
        const std::string wire = WireForm(message);
        const auto blankLine = wire.find("\r\n\r\n");
        const std::string header = blankLine == std::string::npos ? wire : wire.substr(0, blankLine + 4);
        m_messages.push_back({"+OK\r\n" + header + ".\r\n",
                              "+OK " + std::to_string(wire.size()) + " octets\r\n" + wire + ".\r\n", wire.size()});
        m_nOctets += static_cast<long long>(wire.size());
    }
    m_nCount = static_cast<long>(m_messages.size());
}

CMemoryPop3Server::~CMemoryPop3Server()
{
    Stop();
}

bool CMemoryPop3Server::Start(const CMessageMaker& makeMessages, const std::string& certificateFile,
                              const std::string& keyFile, std::string& error)
{
    // Any failure in these steps ends Start before a socket or process is made.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        const unsigned long code = ERR_get_error();
        error = "the TLS server cannot use " + certificateFile + ": " +
                (code != 0 ? ERR_reason_error_string(code) : "unknown reason");
        SSL_CTX_free(context);
        return false;
    }
    const int plainListener = Listen(m_nPlainPort);
    const int tlsListener = Listen(m_nTlsPort);
    if (plainListener < 0 || tlsListener < 0) {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        close(plainListener);
        close(tlsListener);
        SSL_CTX_free(context);
        return false;
    }
    // The child says through the pipe how many messages of how many octets
    // it serves, once they are ready.
    int ready[2];
    // The messages are made in the child, so their memory belongs to the server process and not to
    // the caller.
    if (pipe2(ready, O_CLOEXEC) != 0 || (m_child = fork()) < 0) {
        error = std::string("cannot start the server process: ") + std::strerror(errno);
        m_child = -1;
    } else if (m_child == 0) {
        close(ready[0]);
        Prepare(makeMessages());
        const std::string facts = std::to_string(m_nCount) + " " + std::to_string(m_nOctets) + "\n";
        // A short write ends the child, and the parent then reads end of file and reports that the
        // server did not start.
        if (write(ready[1], facts.data(), facts.size()) != static_cast<ssize_t>(facts.size()))
            _exit(1);
        close(ready[1]);
        Serve(plainListener, tlsListener, context);
    }
    // The child keeps its own copies of the listeners and the context; the parent no longer needs
    // them.
    close(plainListener);
    close(tlsListener);
    SSL_CTX_free(context);
    if (m_child < 0)
        return false;
    // Closing the parent's write end lets read see end of file if the child exits before writing.
    close(ready[1]);
    char facts[64] = {};
    const ssize_t count = read(ready[0], facts, sizeof facts - 1);
    close(ready[0]);
    // The child's line has the form "1000 52428800\n"; anything that does not parse as two numbers
    // counts as a failed start.
    if (count <= 0 || std::sscanf(facts, "%ld %lld", &m_nCount, &m_nOctets) != 2) {
        error = "the server process did not start";
        Stop();
        return false;
    }
    return true;
}

void CMemoryPop3Server::Stop()
{
    // m_child is -1 before Start and after Stop, and 0 inside the child, so a Stop there does
    // nothing.
    if (m_child <= 0)
        return;
    kill(m_child, SIGTERM);
    waitpid(m_child, nullptr, 0);
    m_child = -1;
}

void CMemoryPop3Server::Serve(int plainListener, int tlsListener, ssl_ctx_st* context) const
{
    pollfd listeners[2] = {{plainListener, POLLIN, 0}, {tlsListener, POLLIN, 0}};
    for (;;) {
        // Waits with no timeout, and a poll interrupted by a signal is simply retried.
        if (poll(listeners, 2, -1) < 0 && errno != EINTR)
            _exit(1);
        for (const pollfd& listener : listeners) {
            if ((listener.revents & POLLIN) == 0)
                continue;
            const int connection = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // A reply goes out as TLS records of 16 KB: its last, short one
            // must not wait for the client's acknowledgement of the others.
            const int on = 1;
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            SSL* ssl = listener.fd == tlsListener ? SSL_new(context) : nullptr;
            // Plain connections are served at once; TLS ones only after a completed handshake, and
            // a failed handshake just closes the connection.
            if (ssl == nullptr || (SSL_set_fd(ssl, connection) == 1 && SSL_accept(ssl) == 1))
                ServeSession(connection, ssl);
            SSL_free(ssl);
            close(connection);
        }
    }
}

void CMemoryPop3Server::ServeSession(int connection, ssl_st* ssl) const
{
    // A new Session per connection, so a login never carries over to the next client.
    Session session;
    if (!WriteAll(connection, ssl, "+OK memory POP3 server ready\r\n"))
        return;
    std::string pending;
    char buffer[4096];
    while (!session.quit) {
        // Every complete line already buffered is answered before more is read, so pipelined
        // commands get their replies in order.
        const auto lineEnd = pending.find(kLineBreak);
        if (lineEnd != std::string::npos) {
            const std::string reply = Answer(pending.substr(0, lineEnd), session);
            pending.erase(0, lineEnd + 2);
            if (!WriteAll(connection, ssl, reply))
                return;
            continue;
        }
        const long count = ReadSome(connection, ssl, buffer, sizeof buffer);
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<std::size_t>(count));
    }
    // A TLS close notify is sent only after QUIT; the error paths return without it.
    if (ssl != nullptr)
        SSL_shutdown(ssl);
}

std::string CMemoryPop3Server::Answer(const std::string& line, Session& session) const
{
    const auto space = line.find(' ');
    // The command is the text before the first space, compared in upper case; the argument is the
    // rest, unchanged.
    const std::string command = Upper(line.substr(0, space));
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "QUIT") {
        session.quit = true;
        return "+OK bye\r\n";
    }
    if (command == "USER") {
        session.user = argument;
        return "+OK\r\n";
    }
    if (command == "PASS") {
        // Compares the user from the latest USER with the password given now; a wrong pair also
        // ends an earlier login.
        session.loggedIn = session.user == m_strUser && argument == m_strPassword;
        return session.loggedIn ? "+OK logged in\r\n" : "-ERR wrong login\r\n";
    }
    if (!session.loggedIn)
        return "-ERR log in first\r\n";
    return AnswerLoggedIn(command, argument);
}

std::string CMemoryPop3Server::AnswerLoggedIn(const std::string& command, const std::string& argument) const
{
    if (command == "STAT")
        return "+OK " + std::to_string(m_messages.size()) + " " + std::to_string(m_nOctets) + "\r\n";
    if (command == "NOOP" || command == "RSET")
        return "+OK\r\n";
    // LIST without an argument lists every message; with one it goes through Find like the other
    // commands.
    if (command == "LIST" && argument.empty()) {
        std::string reply = "+OK " + std::to_string(m_messages.size()) + " messages\r\n";
        for (std::size_t i = 0; i < m_messages.size(); ++i)
            reply += std::to_string(i + 1) + " " + std::to_string(m_messages[i].octets) + "\r\n";
        return reply + ".\r\n";
    }
    const auto numberEnd = argument.find(' ');
    const Message* message = Find(argument.substr(0, numberEnd));
    if (message == nullptr)
        return "-ERR no such message\r\n";
    if (command == "LIST")
        return "+OK " + argument + " " + std::to_string(message->octets) + "\r\n";
    if (command == "RETR")
        return message->retr;
    // Only TOP n 0 is answered; any other line count falls through to "not known here".
    if (command == "TOP" && numberEnd != std::string::npos && argument.substr(numberEnd + 1) == "0")
        return message->top;
    // DELE deletes nothing, so every session sees the same messages.
    if (command == "DELE")
        return "+OK marked, and kept\r\n";
    return "-ERR not known here\r\n";
}

const CMemoryPop3Server::Message* CMemoryPop3Server::Find(const std::string& number) const
{
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    // Accepts only a whole decimal number from 1 to the message count: "3" gives the third
    // message, while "3x", "0" or "" give nullptr.
    if (number.empty() || *end != '\0' || value < 1 || value > static_cast<long>(m_messages.size()))
        return nullptr;
    return &m_messages[static_cast<std::size_t>(value - 1)];
}
