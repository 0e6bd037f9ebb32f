#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of a server on 127.0.0.1, for tests and
// benchmarks of a client on a distant network: every chunk read from either
// side is written to the other side the delay later (each chunk on its own
// clock, so the delay adds latency, not a limit on throughput). It can also
// hide a POP3 server's PIPELINING capability by dropping every line
// "PIPELINING" that the server sends, so that the same server serves as one
// without it. Connections are relayed one beside the other until the relay
// is destroyed.
class CLatencyRelay
{
public:
    CLatencyRelay(std::uint16_t serverPort, int delayMs, bool hidePipelining = false);
    ~CLatencyRelay();
    CLatencyRelay(const CLatencyRelay&) = delete;
    CLatencyRelay& operator=(const CLatencyRelay&) = delete;

    // The port clients connect to; 0 when the relay could not listen.
    std::uint16_t Port() const { return m_port; }
    // How many "PIPELINING" lines were dropped so far.
    int HiddenLines() const { return m_hidden.load(); }

    struct Direction;

private:
    void Serve();
    void Relay(int client);

    std::uint16_t m_serverPort;
    int m_nDelayMs;
    bool m_bHidePipelining;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_hidden{0};
    std::mutex m_lock;
    std::vector<std::unique_ptr<Direction>> m_directions;
    std::thread m_thread;
};
