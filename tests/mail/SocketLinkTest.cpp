#include "mail/SocketLink.h"
#include "platform/SocketApi.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Puts a recording resolver in place for the length of a test.
class ResolverSpy
{
public:
    explicit ResolverSpy(bool answer)
    {
        CSocketApi::SetResolver([this, answer](const std::string& host, std::uint32_t& address) {
            m_asked.push_back(host);
            address = 0x0100007Fu; // 127.0.0.1 in network order
            return answer;
        });
    }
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
    ASSERT_TRUE(link.WaitReadable(ready, 50));
    EXPECT_FALSE(ready);
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
    char buffer[64];
    EXPECT_EQ(link.Receive(buffer, 0), 0);
    EXPECT_EQ(link.Receive(buffer, sizeof buffer), 8);
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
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
    EXPECT_FALSE(link.WaitReadable(ready, 10));
    EXPECT_TRUE(ready);
}
