// The socket link once TLS is on, against a TLS server in the test process:
// the certificate checks, and waits that count decrypted data only and
// never block past their limits, whatever the records do.

#include "mail/Pop3Session.h"
#include "mail/SocketLink.h"
#include "platform/SocketApi.h"
#include "tests/support/LoopbackTlsServer.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Server = CLoopbackTlsServer;
using EVerdict = CServerCertificate::EVerdict;

constexpr const char* kHost = "127.0.0.1";
constexpr unsigned kStallLimitMs = 500;

long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Connects link to the server and starts TLS trusting its certificate.
bool StartPinned(CSocketLink& link, Server& server)
{
    return link.Create() && link.Connect(kHost, server.Port()) &&
           link.StartTls(kHost, server.Fingerprint(), kStallLimitMs);
}

std::string ReceiveSome(CSocketLink& link)
{
    char buffer[256];
    const int received = link.Receive(buffer, sizeof buffer);
    return received > 0 ? std::string(buffer, static_cast<std::size_t>(received)) : std::string();
}

} // namespace

TEST(TlsLink, UnverifiableCertificateIsRefusedWithReasonAndFingerprint)
{
    Server server({});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    ASSERT_TRUE(link.Connect(kHost, server.Port()));
    EXPECT_FALSE(link.StartTls(kHost, "", kStallLimitMs));
    EXPECT_EQ(link.GetTlsError(), "The certificate of 127.0.0.1 could not be verified: self-signed certificate");
    EXPECT_EQ(link.GetServerCertificate().m_eVerdict, EVerdict::NotVerified);
    EXPECT_EQ(link.GetServerCertificate().m_strFingerprint, server.Fingerprint());
    EXPECT_FALSE(link.IsSecure());
    // Nothing more goes over the connection, in the clear or otherwise.
    EXPECT_FALSE(link.Send("QUIT\r\n", 6));
    EXPECT_EQ(server.Failures(), "");
}

TEST(TlsLink, PinnedCertificateCarriesData)
{
    Server server({Server::Record("+OK hello\r\n")});
    CSocketLink link;
    ASSERT_TRUE(StartPinned(link, server)) << link.GetTlsError();
    EXPECT_EQ(link.GetServerCertificate().m_eVerdict, EVerdict::Pinned);
    bool ready = false;
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
    EXPECT_EQ(ReceiveSome(link), "+OK hello\r\n");
    EXPECT_TRUE(link.Send("QUIT\r\n", 6));
}

TEST(TlsLink, NameIsSentAsSniAndAnAddressIsNot)
{
    {
        Server server({Server::Record("+OK\r\n")});
        CSocketLink link;
        ASSERT_TRUE(StartPinned(link, server)) << link.GetTlsError();
        bool ready = false;
        ASSERT_TRUE(link.WaitReadable(ready, 2000));
        EXPECT_EQ(server.ServerName(), "");
    }
    // The name comes from a resolver of the test's own: nothing is looked up.
    struct ResolverBack
    {
        ~ResolverBack() { CSocketApi::SetResolver({}); }
    } putBack;
    CSocketApi::SetResolver([](const std::string&, std::uint32_t& address) {
        address = CSocketApi::ParseDotted(kHost);
        return true;
    });
    Server server({Server::Record("+OK\r\n")});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    ASSERT_TRUE(link.Connect("mail.zolvane.test", server.Port()));
    ASSERT_TRUE(link.StartTls("mail.zolvane.test", server.Fingerprint(), kStallLimitMs)) << link.GetTlsError();
    bool ready = false;
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_EQ(server.ServerName(), "mail.zolvane.test");
}

TEST(TlsLink, AnotherPinIsRefused)
{
    Server server({});
    CSocketLink link;
    ASSERT_TRUE(link.Create());
    ASSERT_TRUE(link.Connect(kHost, server.Port()));
    const std::string otherPin(95, '0');
    EXPECT_FALSE(link.StartTls(kHost, otherPin, kStallLimitMs));
    EXPECT_EQ(link.GetServerCertificate().m_eVerdict, EVerdict::PinMismatch);
    EXPECT_NE(link.GetTlsError().find("is not the one accepted for this account"), std::string::npos);
}

TEST(TlsLink, RecordWithoutDataIsNotReadable)
{
    Server server({Server::KeyUpdate(), Server::Pause(600), Server::Record("+OK late\r\n")});
    CSocketLink link;
    ASSERT_TRUE(StartPinned(link, server)) << link.GetTlsError();
    bool ready = true;
    ASSERT_TRUE(link.WaitReadable(ready, 300));
    EXPECT_FALSE(ready);
    ASSERT_TRUE(link.WaitReadable(ready, 3000));
    EXPECT_TRUE(ready);
    EXPECT_EQ(ReceiveSome(link), "+OK late\r\n");
}

TEST(TlsLink, RecordCutInTwoIsReadOnceWhole)
{
    Server server({Server::SplitRecord("+OK in two pieces\r\n", 9, 150)});
    CSocketLink link;
    ASSERT_TRUE(StartPinned(link, server)) << link.GetTlsError();
    bool ready = false;
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
    EXPECT_EQ(ReceiveSome(link), "+OK in two pieces\r\n");
}

TEST(TlsLink, StalledRecordBlocksNeitherWaitNorReceivePastTheLimit)
{
    Server server({Server::SplitRecord("+OK stalled\r\n", 7, 3000)});
    CSocketLink link;
    ASSERT_TRUE(StartPinned(link, server)) << link.GetTlsError();
    auto start = std::chrono::steady_clock::now();
    bool ready = true;
    ASSERT_TRUE(link.WaitReadable(ready, 300));
    EXPECT_FALSE(ready);
    EXPECT_LT(ElapsedMs(start), 1500);
    start = std::chrono::steady_clock::now();
    char buffer[64];
    EXPECT_EQ(link.Receive(buffer, sizeof buffer), -1);
    EXPECT_GE(ElapsedMs(start), static_cast<long>(kStallLimitMs) - 50);
    EXPECT_LT(ElapsedMs(start), 2000);
}

TEST(TlsLink, ServerCloseIsSeenAsAClose)
{
    Server server({Server::Record("+OK bye\r\n"), Server::Close()});
    CSocketLink link;
    ASSERT_TRUE(StartPinned(link, server)) << link.GetTlsError();
    bool ready = false;
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_EQ(ReceiveSome(link), "+OK bye\r\n");
    ASSERT_TRUE(link.WaitReadable(ready, 2000));
    EXPECT_TRUE(ready);
    char buffer[16];
    EXPECT_EQ(link.Receive(buffer, sizeof buffer), 0);
}

// The session's idle limit counts decrypted data: a greeting whose record
// never completes ends Open after the limit, with nothing to show for it;
// the session is broken then, so no QUIT waits out the limit once more.
TEST(TlsLink, SessionGivesUpOnAStalledGreetingAfterTheIdleLimit)
{
    constexpr int kLimit = CPop3Session::kReplyIdleLimitMs;
    Server server({Server::SplitRecord("+OK ready\r\n", 10, 4 * kLimit)});
    CPop3Session session;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        session.Open(kHost, "joe", "secret", server.Port(), {EConnectionSecurity::ImplicitTls, server.Fingerprint()}));
    const long elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, kLimit - 100);
    EXPECT_LT(elapsed, kLimit + 1000);
    EXPECT_EQ(session.GetLastReply(), "");
    EXPECT_TRUE(session.IsBroken());
    EXPECT_EQ(session.GetServerCertificate().m_eVerdict, EVerdict::Pinned);
}

// A server that trickles its side of the handshake, a byte every 100 ms (the
// start of a record that never completes), holds the session neither past
// a cancel nor past the bound on the handshake as a whole.
namespace {

struct HandshakeRow
{
    const char* name;
    bool cancel; // the flag is cleared 300 ms in; otherwise the bound ends it
    const char* reason;
};
void PrintTo(const HandshakeRow& row, std::ostream* out)
{
    *out << row.name;
}

class TrickledHandshake : public ::testing::TestWithParam<HandshakeRow>
{
};

} // namespace

TEST_P(TrickledHandshake, EndsWellWithinASecondOfItsCause)
{
    const HandshakeRow& row = GetParam();
    const std::string record = std::string("\x16\x03\x03\x10\x00", 5) + std::string(4096, '\x02');
    CScriptedPop3Server server({CScriptedPop3Server::Script().Trickle(record, 100)});
    CPop3Limits limits;
    limits.m_nLineReplyMs = 900;
    std::atomic<bool> keepRunning{true};
    CPop3Session session;
    session.SetKeepRunning(&keepRunning);
    if (!row.cancel)
        session.SetLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([&keepRunning, cancel = row.cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (cancel)
            keepRunning = false;
    });
    EXPECT_FALSE(session.Open(kHost, "joe", "secret", server.Port(), {EConnectionSecurity::ImplicitTls, ""}));
    const long elapsed = ElapsedMs(start);
    canceller.join();
    EXPECT_LT(elapsed, (row.cancel ? 300 : limits.m_nLineReplyMs) + 1000);
    EXPECT_GE(elapsed, row.cancel ? 300 : limits.m_nLineReplyMs);
    EXPECT_EQ(session.GetLastReply(), row.reason);
    EXPECT_TRUE(session.IsBroken());
    EXPECT_FALSE(session.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Causes, TrickledHandshake,
                         ::testing::Values(HandshakeRow{"Cancel", true, "Cancelled while waiting for the server."},
                                           HandshakeRow{"WholeBound", false, "The server sent too slowly."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before each command the session makes sure nothing is waiting; a TLS
// record that carries no data (a key update) is not something the server
// said, so the login goes on.
TEST(TlsLink, RecordWithoutDataBeforeACommandIsNotUnsolicited)
{
    Server server({Server::Record("+OK ready\r\n"), Server::KeyUpdate(), Server::Pause(200), Server::Record("+OK\r\n"),
                   Server::Pause(200), Server::Record("+OK logged in\r\n")});
    CPop3Limits limits;
    limits.m_nIdleMs = 500;
    CPop3Session session;
    session.SetLimits(limits);
    EXPECT_TRUE(
        session.Open(kHost, "joe", "secret", server.Port(), {EConnectionSecurity::ImplicitTls, server.Fingerprint()}))
        << session.GetLastReply();
    EXPECT_FALSE(session.IsBroken());
}
