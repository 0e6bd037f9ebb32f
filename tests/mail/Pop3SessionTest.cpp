#include "mail/Pop3Session.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Script = CScriptedPop3Server::Script;

constexpr const char* kHost = "127.0.0.1";

// Greeting, USER and PASS accepted.
Script LoggedIn()
{
    return Script()
        .Send("+OK POP3 ready\r\n")
        .Expect("USER joe\r\n")
        .Send("+OK\r\n")
        .Expect("PASS secret\r\n")
        .Send("+OK logged in\r\n");
}

bool OpenJoe(CPop3Session& session, CScriptedPop3Server& server)
{
    return session.Open(kHost, "joe", "secret", server.Port());
}

long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

} // namespace

TEST(Pop3Session, LogsInAndQuits)
{
    CScriptedPop3Server server({LoggedIn().Expect("QUIT\r\n").Send("+OK bye\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    EXPECT_TRUE(session.IsConnected());
    EXPECT_TRUE(session.Close());
    EXPECT_FALSE(session.IsConnected());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nQUIT\r\n");
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, NegativeGreetingFailsButStillQuits)
{
    CScriptedPop3Server server({Script().Send("-ERR too busy\r\n").Expect("QUIT\r\n").Send("+OK\r\n")});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_EQ(session.GetLastReply(), "-ERR too busy");
    EXPECT_FALSE(session.IsConnected());
    server.Finish();
    EXPECT_EQ(server.Received(), "QUIT\r\n");
}

TEST(Pop3Session, WrongPasswordKeepsThePassReplyNotTheQuitReply)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("-ERR [AUTH] Authentication failed.\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK Logging out\r\n")});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_EQ(session.GetLastReply(), "-ERR [AUTH] Authentication failed.");
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, LowerCaseOkIsPositiveExceptForStat)
{
    CScriptedPop3Server server({Script()
                                    .Send("+ok ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+ok\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("+Ok\r\n")
                                    .Expect("NOOP\r\n")
                                    .Send("+oK\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+ok 2 320\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    EXPECT_TRUE(session.Noop());
    int count = -1;
    int size = -1;
    EXPECT_FALSE(session.Stat(count, size));
}

struct StatRow
{
    const char* name;
    const char* reply;
    bool ok;
    int count;
    int size;
};
// Rows print as their names, so test names stay short and stable.
void PrintTo(const StatRow& row, std::ostream* out)
{
    *out << row.name;
}


class Pop3StatReply : public ::testing::TestWithParam<StatRow>
{
};

TEST_P(Pop3StatReply, ReadsCountAndSize)
{
    const StatRow& row = GetParam();
    CScriptedPop3Server server({LoggedIn().Expect("STAT\r\n").Send(row.reply)});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    int count = -1;
    int size = -1;
    ASSERT_EQ(session.Stat(count, size), row.ok);
    if (row.ok) {
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(session.GetMessageCount(), row.count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Pop3StatReply,
    ::testing::Values(StatRow{"Plain", "+OK 2 320\r\n", true, 2, 320},
                      StatRow{"TrailingWord", "+OK 2 320 octets\r\n", true, 2, 320},
                      StatRow{"Tabs", "+OK\t7\t9000\r\n", true, 7, 9000},
                      StatRow{"Empty", "+OK 0 0\r\n", true, 0, 0},
                      StatRow{"OneNumberOnly", "+OK 2\r\n", false, 0, 0},
                      StatRow{"Negative", "-ERR not now\r\n", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pop3Session, AssemblesRepliesSplitAcrossReceivesAndInsideTheTerminator)
{
    CScriptedPop3Server server({Script()
                                    .SendPieces({"+O", "K rea", "dy\r"})
                                    .Send("\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("STAT\r\n")
                                    .SendPieces({"+OK 2 3", "20\r\n"})
                                    .Expect("LIST\r\n")
                                    .SendPieces({"+OK 2 messages\r\n1 120\r\n2 200\r\n.", "\r\n"})
                                    .Expect("TOP 2 0\r\n")
                                    .SendPieces({"+OK\r\nSubject: hi\r\n\r\n\r", "\n.\r\n"})});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    std::uint32_t size = 0;
    ASSERT_TRUE(session.GetMessageSize(2, size));
    EXPECT_EQ(size, 200u);
    CMessageText text;
    ASSERT_TRUE(session.Top(2, text));
    EXPECT_EQ(text.GetText(), "Subject: hi\r\n\r\n");
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, LineReplyLongerThanTheFirstBufferIsReadWhole)
{
    const std::string longGreeting = "+OK " + std::string(1500, 'x');
    CScriptedPop3Server server({Script()
                                    .Send(longGreeting + "\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("-ERR " + std::string(995, 'y') + "\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_EQ(session.GetLastReply(), "-ERR " + std::string(995, 'y'));
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, ListReadsEachSizeByItsMessageNumber)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 4 1000\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK scan listing follows\r\n"
                                          "2 200 extra words 9 9\r\n"
                                          "1 100 octets.\r\n"
                                          "3\t3.5 300\r\n"
                                          "4 4096\r\n"
                                          ".\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    const std::uint32_t expected[] = {100, 200, 3, 4096};
    for (int number = 1; number <= 4; ++number) {
        std::uint32_t size = 0;
        ASSERT_TRUE(session.GetMessageSize(number, size)) << number;
        EXPECT_EQ(size, expected[number - 1]) << number;
    }
    std::uint32_t size = 0;
    EXPECT_FALSE(session.GetMessageSize(0, size));
    EXPECT_FALSE(session.GetMessageSize(5, size));
}

TEST(Pop3Session, EmptyMailboxGivesAnEmptySizeTable)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 0 0\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n.\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    EXPECT_TRUE(session.List());
    std::uint32_t size = 0;
    EXPECT_FALSE(session.GetMessageSize(1, size));
}

TEST(Pop3Session, FirstDeleLoadsTheSizeTableAndRefusesUnknownNumbers)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 2 300\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 100\r\n2 200\r\n.\r\n")
                                    .Expect("DELE 2\r\n")
                                    .Send("+OK marked\r\n")
                                    .Expect("DELE 1\r\n")
                                    .Send("+OK marked\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    EXPECT_TRUE(session.Dele(2));
    EXPECT_FALSE(session.Dele(3));
    EXPECT_FALSE(session.Dele(70000));
    EXPECT_TRUE(session.Dele(1));
    EXPECT_TRUE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Received(),
              "USER joe\r\nPASS secret\r\nSTAT\r\nLIST\r\nDELE 2\r\nDELE 1\r\nQUIT\r\n");
}

TEST(Pop3Session, RetrKeepsCrlfAndStuffedDotsAndDropsTheStatusLine)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 40\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 40\r\n.\r\n")
                                    .Expect("RETR 1\r\n")
                                    .Send("+OK 40 octets\r\nFrom: a@b\r\n\r\nline one\r\n..dot\r\nend\r\n.\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    ASSERT_TRUE(session.Retr(1, text));
    EXPECT_EQ(text.GetText(), "From: a@b\r\n\r\nline one\r\n..dot\r\nend");
}

TEST(Pop3Session, MessageLargerThanItsListedSizeStillArrivesWhole)
{
    const std::string body(100000, 'b');
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 10\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 10\r\n.\r\n")
                                    .Expect("RETR 1\r\n")
                                    .Send("+OK\r\nSubject: big\r\n\r\n" + body + "\r\n.\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    ASSERT_TRUE(session.Retr(1, text));
    EXPECT_EQ(text.GetBody(), body);
}

TEST(Pop3Session, NegativeTopFailsAsSoonAsItsLineArrives)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 10\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 10\r\n.\r\n")
                                    .Expect("TOP 1 0\r\n")
                                    .SendPieces({"-ERR no TOP", " here\r\n"})
                                    .Expect("RETR 1\r\n")
                                    .Send("-ERR no such message\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.Top(1, text));
    EXPECT_EQ(session.GetLastReply(), "-ERR no TOP here\r\n");
    EXPECT_FALSE(session.Retr(1, text));
    EXPECT_EQ(session.GetLastReply(), "-ERR no such message\r\n");
    EXPECT_LT(ElapsedMs(start), CPop3Session::kReplyIdleLimitMs);
    EXPECT_FALSE(text.HasText());
}

TEST(Pop3Session, SilenceEndsTheWaitWithWhatHadArrived)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 10\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 10\r\n")
                                    .Pause(CPop3Session::kReplyIdleLimitMs + 500)});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.List());
    EXPECT_GE(ElapsedMs(start), CPop3Session::kReplyIdleLimitMs - 50);
    EXPECT_EQ(session.GetLastReply(), "+OK\r\n1 10\r\n");
}

TEST(Pop3Session, SilentServerNeverGreets)
{
    CScriptedPop3Server server({Script().Pause(CPop3Session::kReplyIdleLimitMs + 300)});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_EQ(session.GetLastReply(), "");
}

TEST(Pop3Session, PeerClosingMidReplyFailsWithThePartReceived)
{
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 10\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 10\r\n.\r\n")
                                    .Expect("RETR 1\r\n")
                                    .Send("+OK\r\nSubject: cut")
                                    .Close()});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    EXPECT_FALSE(session.Retr(1, text));
    EXPECT_EQ(session.GetLastReply(), "+OK\r\nSubject: cut");
}

TEST(Pop3Session, LongLoginLinesAreSentWhole)
{
    const std::string user(300, 'u');
    const std::string password(700, 'p');
    CScriptedPop3Server server({Script()
                                    .Send("+OK\r\n")
                                    .Expect("USER " + user + "\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS " + password + "\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    EXPECT_TRUE(session.Open(kHost, user, password, server.Port()));
    session.Close();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, LoginWithALineBreakIsNeverSent)
{
    CScriptedPop3Server server({Script().Send("+OK\r\n")});
    CPop3Session session;
    EXPECT_FALSE(session.Open(kHost, "joe", "secret\r\nDELE 1", server.Port()));
    EXPECT_FALSE(session.Open(kHost, "joe\nDELE 1", "secret", server.Port()));
    // A connection made would already be waiting on the listener.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(Pop3Session, CloseWithoutConnectionSendsNothing)
{
    CPop3Session session;
    EXPECT_FALSE(session.Close());
    EXPECT_FALSE(session.Close());
}

TEST(Pop3Session, OpenAgainQuitsTheEarlierConnectionFirst)
{
    CScriptedPop3Server server({LoggedIn().Expect("QUIT\r\n").Send("+OK\r\n"), LoggedIn()});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    ASSERT_TRUE(OpenJoe(session, server));
    session.Close();
    server.Finish();
    EXPECT_EQ(server.Received(0), "USER joe\r\nPASS secret\r\nQUIT\r\n");
    EXPECT_EQ(server.Accepted(), 2);
}
