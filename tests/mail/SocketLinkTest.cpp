/*
 * Exercises CSocketLink over plain TCP. The peer is a CScriptedPop3Server or a raw loopback
 * listener. The tests cover which hosts are handed to the resolver set through CSocketApi, and how
 * WaitReadable and Receive report a timeout, data and the peer's close. They also check that Close
 * may be repeated, and that a session's connect wait ends when its keep-running flag is cleared.
 * ResolverSpy replaces the process-wide resolver for one test and clears it in its destructor, so
 * no spy outlives its test.
 */
#include "mail/Pop3Session.h"
#include "mail/SocketLink.h"
#include "platform/SocketApi.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Puts a recording resolver in place for the length of a test.
class ResolverSpy
{
public:
    // answer decides whether every lookup succeeds. Each host asked for is recorded in call order,
    // duplicates included.
    explicit ResolverSpy(bool answer)
    {
        CSocketApi::SetResolver([this, answer](const std::string& host, std::uint32_t& address) {
            m_asked.push_back(host);
            address = 0x0100007Fu; // 127.0.0.1 in network order
            return answer;
        });
    }
    // The resolver is process-wide, so it must be cleared here or later tests would still call
    // into this destroyed spy.
    ~ResolverSpy() { CSocketApi::SetResolver({}); }
    std::vector<std::string> m_asked;
};

} // namespace

TEST(SocketLink, DottedHostsAreNeverLookedUp)
{
    ResolverSpy resolver(false);
    CScriptedPop3Server server({CScriptedPop3Server::Script().Send("+OK\r\n")});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    // A dotted-quad host connects with no lookup, as the empty record shows, even though this
    // resolver would fail every lookup.
    EXPECT_TRUE(link.Connect("127.0.0.1", server.Port()));
    EXPECT_TRUE(resolver.m_asked.empty());
}

TEST(SocketLink, NamesAndTheAllOnesAddressGoToTheResolver)
{
    ResolverSpy resolver(true);
    CScriptedPop3Server server({CScriptedPop3Server::Script().Send("+OK\r\n")});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    EXPECT_TRUE(link.Connect("mail.example.test", server.Port()));
    CSocketLink broadcast;
    ASSERT_TRUE(broadcast.Create());
    // All ones is a valid dotted quad, yet it goes to the resolver like a name. Whether this
    // connect succeeds is not checked.
    broadcast.Connect("255.255.255.255", server.Port());
    EXPECT_EQ(resolver.m_asked, (std::vector<std::string>{"mail.example.test", "255.255.255.255"}));
}

TEST(SocketLink, UnknownHostFailsWithoutConnecting)
{
    ResolverSpy resolver(false);
    CScriptedPop3Server server({CScriptedPop3Server::Script()});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    EXPECT_FALSE(link.Connect("unknown.example.test", server.Port()));
    // A failed lookup still leaves the link holding its socket.
    EXPECT_TRUE(link.IsHeld());
    // A connection made would already be waiting on the listener.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(SocketLink, ReportsDataTimeoutAndThePeersClose)
{
    CScriptedPop3Server server({CScriptedPop3Server::Script().Pause(300).Send("+OK hi\r\n").Close()});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    ASSERT_TRUE(link.Connect("127.0.0.1", server.Port()));
    bool ready = true;
    // WaitReadable returns true when the wait itself worked and reports data through ready. After
    // 50 ms the server is still in its 300 ms pause, so ready is false.
    ASSERT_TRUE(link.WaitReadable(ready, 50));
    EXPECT_FALSE(ready);
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
    char buffer[64];
    // A zero-length Receive returns 0 without taking any of the 8-byte "+OK hi\r\n" greeting,
    // which the next call reads whole.
    EXPECT_EQ(link.Receive(buffer, 0), 0);
    EXPECT_EQ(link.Receive(buffer, sizeof buffer), 8);
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
    // After the server closes, the link counts as readable and Receive returns 0, which is how the
    // peer's close shows.
    EXPECT_EQ(link.Receive(buffer, sizeof buffer), 0);
}

TEST(SocketLink, CloseTwiceIsHarmless)
{
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    link.Close();
    EXPECT_FALSE(link.IsHeld());
    link.Close();
    EXPECT_FALSE(link.IsHeld());
    bool ready = true;
    // On a closed link WaitReadable fails and leaves ready as it was.
    EXPECT_FALSE(link.WaitReadable(ready, 10));
    EXPECT_TRUE(ready);
}

// A listener whose queue is full leaves further connections pending: the
// wait for one ends soon after the keep-running flag is cleared.
TEST(SocketLink, ClearedFlagEndsAPendingConnect)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    // bind was given port 0, so getsockname reads back the port the system picked.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    CSocketLink queued;
    ASSERT_TRUE(queued.Create());
    ASSERT_TRUE(queued.Connect("127.0.0.1", port));

    std::atomic<bool> keepRunning{true};
    CPop3Session session;
    session.SetKeepRunning(&keepRunning);
    std::chrono::steady_clock::time_point cleared;
    // cleared is written before the atomic store of the flag, and the main thread reads it only
    // after join. The measured gap is therefore from the real clear to Open's return.
    std::thread canceller([&keepRunning, &cleared] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cleared = std::chrono::steady_clock::now();
        keepRunning = false;
    });
    EXPECT_FALSE(session.Open("127.0.0.1", "joe", "secret", port));
    const auto ended = std::chrono::steady_clock::now();
    canceller.join();
    close(listener);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - cleared).count(), 1000);
    // A cancel gives its own reply and leaves the session broken, rather than merely unconnected.
    EXPECT_EQ(session.GetLastReply(), "Cancelled while waiting for the server.");
    EXPECT_TRUE(session.IsBroken());
}
