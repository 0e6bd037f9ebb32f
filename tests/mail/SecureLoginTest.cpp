// How the session secures a login, against the scripted server: STLS only
// when CAPA lists it, no USER or PASS on a connection that could not be
// secured, and nothing said in the clear once TLS was agreed.

#include "mail/Mailbox.h"
#include "mail/Pop3Session.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Script = CScriptedPop3Server::Script;

// A dotted literal, so the connection needs no name lookup. The expected error messages embed this
// same text.
constexpr const char* kHost = "127.0.0.1";

// Every login here uses the same user and password; only the port and the security mode change.
bool OpenJoe(CPop3Session& session, CScriptedPop3Server& server, EConnectionSecurity mode)
{
    return session.Open(kHost, "joe", "secret", server.Port(), mode);
}

// steady_clock cannot jump with wall-clock changes, so the elapsed times stay comparable with the
// session's limits.
long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

} // namespace

TEST(SecureLogin, StlsNotListedEndsTheLoginBeforeUser)
{
    // The script alternates what the server sends with the command it expects next. CAPA lists
    // TOP, USER and SASL but no STLS, so the only command the script allows afterwards is QUIT.
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("CAPA\r\n")
                                    .Send("+OK Capability list follows\r\nTOP\r\nUSER\r\nSASL PLAIN\r\n.\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK bye\r\n")});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server, EConnectionSecurity::Stls));
    EXPECT_EQ(session.GetLastReply(),
              "The server 127.0.0.1 does not offer STLS, so the connection cannot be secured; the login was not sent.");
    EXPECT_FALSE(session.IsConnected());
    server.Finish();
    // Received() is compared whole, so an exact match shows neither USER nor PASS left the client.
    EXPECT_EQ(server.Received(), "CAPA\r\nQUIT\r\n");
    EXPECT_EQ(server.Failures(), "");
}

TEST(SecureLogin, StlsRefusedEndsTheLoginBeforeUser)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("CAPA\r\n")
                                    .Send("+OK\r\nSTLS\r\nUSER\r\n.\r\n")
                                    .Expect("STLS\r\n")
                                    .Send("-ERR TLS is out of order\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK bye\r\n")});
    CPop3Session session;
    // STLS is listed this time but refused with -ERR. The server's own answer is appended to the
    // reply after "It answered: ".
    EXPECT_FALSE(OpenJoe(session, server, EConnectionSecurity::Stls));
    EXPECT_EQ(session.GetLastReply(), "The server 127.0.0.1 refused STLS, so the connection cannot be secured; the "
                                      "login was not sent. It answered: -ERR TLS is out of order");
    server.Finish();
    EXPECT_EQ(server.Received(), "CAPA\r\nSTLS\r\nQUIT\r\n");
    EXPECT_EQ(server.Failures(), "");
}

TEST(SecureLogin, CapaRefusedEndsTheLoginBeforeUser)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("CAPA\r\n")
                                    .Send("-ERR unknown command\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK bye\r\n")});
    CPop3Session session;
    // If CAPA itself fails, the session cannot tell whether STLS exists, so it stops the same way
    // as when STLS is missing.
    EXPECT_FALSE(OpenJoe(session, server, EConnectionSecurity::Stls));
    EXPECT_EQ(session.GetLastReply(), "The server 127.0.0.1 did not list its capabilities (CAPA), so the connection "
                                      "cannot be secured; the login was not sent. It answered: -ERR unknown command");
    server.Finish();
    EXPECT_EQ(server.Received(), "CAPA\r\nQUIT\r\n");
}

// A bare SASL line (no mechanisms before STLS) and a listing that comes in
// pieces are read; STLS is in lower case. Once the server has agreed to
// STLS nothing more goes out in the clear, not even QUIT, when the
// handshake then fails.
TEST(SecureLogin, AgreedStlsThenFailedHandshakeSendsNothingInTheClear)
{
    // The list arrives in three reads, and the final dot is split from its CR LF. The reader must
    // join the pieces before it can tell the list ended.
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("CAPA\r\n")
                                    .SendPieces({"+OK\r\nSASL\r\n", "stls\r\nPIPELINING\r\n.", "\r\n"})
                                    .Expect("STLS\r\n")
                                    .Send("+OK Begin TLS negotiation now.\r\n")
                                    .Pause(100)
                                    .Close()});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server, EConnectionSecurity::Stls));
    // rfind(prefix, 0) == 0 is a prefix test. The rest of the message is the TLS failure reason,
    // which is left open.
    EXPECT_EQ(session.GetLastReply().rfind("The secure connection to 127.0.0.1 failed: ", 0), 0u)
        << session.GetLastReply();
    EXPECT_FALSE(session.IsConnected());
    // Close returns false on a session whose handshake failed. The received checks below show it
    // sent no QUIT.
    EXPECT_FALSE(session.Close());
    server.Finish();
    const std::string received = server.Received();
    EXPECT_EQ(received.rfind("CAPA\r\nSTLS\r\n", 0), 0u);
    EXPECT_EQ(received.find("USER"), std::string::npos);
    EXPECT_EQ(received.find("QUIT"), std::string::npos);
}

// Implicit TLS speaks TLS from the first byte: a server that greets in the
// clear is not a TLS server, and it hears no POP3 command at all.
TEST(SecureLogin, ImplicitTlsAgainstAPlainServerFailsWithoutACommand)
{
    // The pause holds the connection open while the client's handshake reads the plain greeting,
    // before the server closes.
    CScriptedPop3Server server({Script().Send("+OK ready\r\n").Pause(300).Close()});
    CMailbox mailbox;
    mailbox.SetServer(kHost, "joe", "secret", server.Port(), nullptr, nullptr, EConnectionSecurity::ImplicitTls);
    EXPECT_FALSE(mailbox.Connect());
    EXPECT_EQ(mailbox.GetError().rfind("The secure connection to 127.0.0.1 failed: ", 0), 0u) << mailbox.GetError();
    // No handshake completed, so no certificate was judged and the verdict stays Unknown.
    EXPECT_EQ(mailbox.GetServerCertificate().m_eVerdict, CServerCertificate::EVerdict::Unknown);
    server.Finish();
    EXPECT_EQ(server.Received().find("USER"), std::string::npos);
    EXPECT_EQ(server.Received().find("QUIT"), std::string::npos);
}

TEST(SecureLogin, SilentServerEndsTheHandshakeAfterTheIdleLimit)
{
    // The server stays silent for 1500 ms past the idle limit, so only the client's own limit can
    // end the wait.
    CScriptedPop3Server server({Script().Pause(CPop3Session::kReplyIdleLimitMs + 1500).Close()});
    CPop3Session session;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenJoe(session, server, EConnectionSecurity::ImplicitTls));
    const long elapsed = ElapsedMs(start);
    // Allowing 100 ms under the limit absorbs timer granularity. Staying under limit + 1000 ms
    // shows the wait did not run on to the server's close. The expected text names 2000 ms, which
    // ties kReplyIdleLimitMs to that value.
    EXPECT_GE(elapsed, CPop3Session::kReplyIdleLimitMs - 100);
    EXPECT_LT(elapsed, CPop3Session::kReplyIdleLimitMs + 1000);
    EXPECT_EQ(session.GetLastReply(), "The secure connection to 127.0.0.1 failed: no answer within 2000 ms");
}

TEST(SecureLogin, PlainAccountNeverAsksForCapabilities)
{
    // With None the session goes from the greeting straight to USER. The exact Received match
    // below shows no CAPA was sent.
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server, EConnectionSecurity::None));
    // A successful plain login still reports IsSecure false.
    EXPECT_FALSE(session.IsSecure());
    EXPECT_TRUE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nQUIT\r\n");
}
