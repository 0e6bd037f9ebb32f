/*
 * Accepts clients on a loopback port and, for each one, connects to the server and starts two
 * Directions, one per way. In each Direction a reader thread receives chunks, optionally drops
 * PIPELINING lines, and queues each chunk with a due time. A writer thread takes the chunks in
 * order, sleeps until each is due and sends it. An empty chunk marks the end and makes the writer
 * half-close its target. The destructor stops the accept loop, then ends and joins every
 * Direction's threads before closing the sockets.
 */
#include "tests/support/LatencyRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;

// Serve waits in slices this long, so it sees m_stopping soon after the destructor sets it.
constexpr int kWaitSliceMs = 20;
// Each recv takes at most 64 KiB; a larger burst is queued as several chunks, each with its own
// due time.
constexpr std::size_t kChunk = 64u << 10;

bool WaitReadable(int fd, int milliseconds)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

// A relay passes each chunk on as soon as it is due, small ones included.
void SendAtOnce(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a zero or failed
// send ends the loop with false.
bool SendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

// One way of one connection: a reader that stamps each chunk with the time
// it is due and a writer that writes it then; an empty chunk is the end.
struct CLatencyRelay::Direction
{
    struct Chunk
    {
        Clock::time_point due;
        std::string bytes;
    };

    int from = -1;
    int to = -1;
    bool hide = false;
    std::string carry; // the start of a line not yet complete, when hiding
    std::mutex lock;
    std::condition_variable ready;
    // Chunks are queued in the order received with the same delay added, so they are also in order
    // of due time.
    std::deque<Chunk> chunks;
    std::thread reader;
    std::thread writer;
};

CLatencyRelay::CLatencyRelay(std::uint16_t serverPort, int delayMs, bool hidePipelining)
    : m_serverPort(serverPort), m_nDelayMs(delayMs), m_bHidePipelining(hidePipelining)
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the system choose the port; when bind or listen fails, m_port stays 0
    // and no thread starts.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 8) != 0)
        return;
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CLatencyRelay::~CLatencyRelay()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    for (auto& direction : m_directions) {
        // Shutting down the source wakes the reader's recv, so the reader queues its end chunk and
        // returns; the extra empty chunk ends the writer once the chunks ahead of it are sent.
        shutdown(direction->from, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> guard(direction->lock);
            direction->chunks.push_back({Clock::now(), {}});
        }
        direction->ready.notify_all();
    }
    for (auto& direction : m_directions) {
        direction->reader.join();
        direction->writer.join();
    }
    // Each socket is the source of one direction and the target of the other.
    for (auto& direction : m_directions)
        close(direction->from);
    if (m_listener >= 0)
        close(m_listener);
}

void CLatencyRelay::Serve()
{
    while (!m_stopping) {
        if (!WaitReadable(m_listener, kWaitSliceMs))
            continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            Relay(client);
    }
}

void CLatencyRelay::Relay(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_serverPort);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(server);
        close(client);
        return;
    }
    SendAtOnce(client);
    SendAtOnce(server);
    const auto delay = std::chrono::milliseconds(m_nDelayMs);
    for (const auto& [from, to, hide] :
         {std::tuple{client, server, false}, std::tuple{server, client, m_bHidePipelining}}) {
        auto direction = std::make_unique<Direction>();
        // The threads hold a raw pointer; the Direction stays alive in m_directions until the
        // destructor has joined them.
        Direction* way = direction.get();
        way->from = from;
        way->to = to;
        way->hide = hide;
        way->reader = std::thread([this, way, delay] {
            std::string buffer(kChunk, '\0');
            for (;;) {
                const auto received = recv(way->from, buffer.data(), buffer.size(), 0);
                // On end of stream or an error the chunk is empty, which the writer takes as the
                // end.
                std::string bytes = received > 0 ? buffer.substr(0, static_cast<std::size_t>(received)) : std::string();
                if (way->hide && received > 0) {
                    // Only whole lines go on; a line "PIPELINING" does not.
                    std::string text = way->carry + bytes;
                    // For example, with no carry, "+OK\r\nPIPEL" sends "+OK\r\n" and keeps
                    // "PIPEL". The next "INING\r\n.\r\n" completes "PIPELINING\r\n", which is
                    // dropped and counted, and ".\r\n" goes on.
                    const auto lastEnd = text.rfind("\r\n");
                    way->carry = lastEnd == std::string::npos ? text : text.substr(lastEnd + 2);
                    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 2);
                    bytes.clear();
                    for (std::size_t start = 0; start < text.size();) {
                        const auto end = text.find("\r\n", start) + 2;
                        const std::string line = text.substr(start, end - start);
                        if (line == "PIPELINING\r\n")
                            ++m_hidden;
                        else
                            bytes += line;
                        start = end;
                    }
                    // Queuing an empty chunk here would end the direction, so a read that leaves
                    // nothing to send is skipped.
                    if (bytes.empty())
                        continue;
                }
                {
                    std::lock_guard<std::mutex> guard(way->lock);
                    way->chunks.push_back({Clock::now() + delay, bytes});
                }
                way->ready.notify_all();
                if (received <= 0)
                    return;
            }
        });
        way->writer = std::thread([way] {
            for (;;) {
                Direction::Chunk chunk;
                {
                    std::unique_lock<std::mutex> guard(way->lock);
                    way->ready.wait(guard, [way] { return !way->chunks.empty(); });
                    chunk = std::move(way->chunks.front());
                    way->chunks.pop_front();
                }
                // Each chunk waits only for its own due time: with a 100 ms delay, chunks received
                // at 0 and 5 ms go out at about 100 and 105 ms.
                std::this_thread::sleep_until(chunk.due);
                // Half-closing passes the end on to the other side while the opposite direction
                // can still carry data.
                if (chunk.bytes.empty() || !SendAll(way->to, chunk.bytes)) {
                    shutdown(way->to, SHUT_WR);
                    return;
                }
            }
        });
        std::lock_guard<std::mutex> guard(m_lock);
        m_directions.push_back(std::move(direction));
    }
}
