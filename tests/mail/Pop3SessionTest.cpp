/*
 * Tests a POP3 client session against scripted loopback servers, and tests two of its parts alone:
 * the reply scanner that finds where a reply ends, and the clock that decides how long a reply may
 * take. Each session test builds a script of what the server sends and expects, opens a
 * CPop3Session against it and drives commands. It then checks the return values, the last reply
 * text, whether the session is broken and the exact bytes the server received. Scripts are chained
 * calls, passed as a list with one script per accepted connection. Later tests check that a
 * session which can no longer trust its replies sends nothing more, and that a cleared
 * keep-running flag ends any wait.
 */
#include "mail/Pop3Session.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace {

using Script = CScriptedPop3Server::Script;

constexpr const char* kHost = "127.0.0.1";

// Greeting, USER and PASS accepted.
Script LoggedIn()
{
    // Script for a server that greets and accepts the login "joe"/"secret"; callers chain the
    // commands that follow onto it.
    return Script()
        .Send("+OK POP3 ready\r\n")
        .Expect("USER joe\r\n")
        .Send("+OK\r\n")
        .Expect("PASS secret\r\n")
        .Send("+OK logged in\r\n");
}

bool OpenJoe(CPop3Session& session, CScriptedPop3Server& server)
{
    // Opens with the login the scripts expect, on the port the scripted server listens on.
    return session.Open(kHost, "joe", "secret", server.Port());
}

long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    // Whole milliseconds on the steady clock since the given time, so timing checks do not move if
    // the wall clock is changed.
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

} // namespace

TEST(Pop3Session, LogsInAndQuits)
{
    // Login then QUIT: Close returns true after the "+OK" to QUIT, and the session no longer
    // counts as connected.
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
    // A "-ERR" greeting makes Open fail, yet QUIT is still sent, so that line is all the server
    // receives; the greeting stays as the last reply, without its CRLF.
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
    // Open sends QUIT after the refused PASS, but GetLastReply must still give the PASS answer
    // rather than "+OK Logging out".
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
    // Status indicators in any letter case count as positive for the greeting, USER, PASS and
    // NOOP, but the test expects Stat to refuse "+ok 2 320".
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

// One STAT reply with the outcome it should give; name doubles as the test name.
struct StatRow
{
    const char* name;
    const char* reply;
    // Whether Stat should succeed; count and size are checked only when it is true.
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
    // The row's reply, CRLF included, is the whole answer to STAT.
    CScriptedPop3Server server({LoggedIn().Expect("STAT\r\n").Send(row.reply)});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    int count = -1;
    int size = -1;
    // Stat's result must match the row whatever the reply's shape.
    ASSERT_EQ(session.Stat(count, size), row.ok);
    // A complete reply, however wrong, keeps the session in step.
    EXPECT_FALSE(session.IsBroken());
    if (row.ok) {
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(size, row.size);
        // A read count also becomes the session's message count.
        EXPECT_EQ(session.GetMessageCount(), row.count);
    } else if (row.reply[0] == '+') {
        const std::string reply(row.reply);
        EXPECT_EQ(session.GetLastReply(),
                  "The server's answer to STAT could not be read: " + reply.substr(0, reply.size() - 2));
    }
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Replies, Pop3StatReply,
    ::testing::Values(StatRow{"Plain", "+OK 2 320\r\n", true, 2, 320},
                      StatRow{"TrailingWord", "+OK 2 320 octets\r\n", true, 2, 320},
                      StatRow{"Tabs", "+OK\t7\t9000\r\n", true, 7, 9000},
                      StatRow{"Empty", "+OK 0 0\r\n", true, 0, 0},
                      StatRow{"OneNumberOnly", "+OK 2\r\n", false, 0, 0},
                      StatRow{"NegativeCount", "+OK -3 100\r\n", false, 0, 0},
                      StatRow{"WordsForNumbers", "+OK many 5000\r\n", false, 0, 0},
                      StatRow{"NumberRunOn", "+OK 2 320x\r\n", false, 0, 0},
                      StatRow{"HugeClaimIsOnlyAClaim", "+OK 4294967295 10\r\n", true, INT32_MAX, 10},
                      StatRow{"Negative", "-ERR not now\r\n", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Pop3Session, AssemblesRepliesSplitAcrossReceivesAndInsideTheTerminator)
{
    // Pieces arrive separately, so replies come split, the greeting even between its CR and LF,
    // and a TOP reply between the CR and LF before its terminator; the session must join them.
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
    // GetMessageSize sends STAT and LIST itself first, as the script's order shows.
    ASSERT_TRUE(session.GetMessageSize(2, size));
    EXPECT_EQ(size, 200u);
    CMessageText text;
    ASSERT_TRUE(session.Top(2, text));
    // From "+OK\r\nSubject: hi\r\n\r\n\r\n.\r\n" the text drops the status line and the CRLF
    // before the dot, keeping the blank line that ends the header.
    EXPECT_EQ(text.GetText(), "Subject: hi\r\n\r\n");
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, LineReplyLongerThanTheFirstBufferIsReadWhole)
{
    // A 1504-byte greeting line plus CRLF must still be taken as one reply.
    const std::string longGreeting = "+OK " + std::string(1500, 'x');
    CScriptedPop3Server server({Script()
                                    .Send(longGreeting + "\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("-ERR " + std::string(995, 'y') + "\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    // The USER answer is 1000 bytes with its CRLF; the quote keeps its first 509 characters and
    // then "...".
    EXPECT_FALSE(OpenJoe(session, server));
    // Read whole, so the session stays in step for QUIT; quoted cut short.
    EXPECT_EQ(session.GetLastReply(), "-ERR " + std::string(504, 'y') + "...");
    EXPECT_FALSE(session.IsBroken());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, ListReadsEachSizeByItsMessageNumber)
{
    // The listing is out of order, with trailing words, a tab and "3.5"; sizes must be found by
    // message number from the field after the number, "3.5" reading as 3 and words after a size
    // ignored.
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
    // Numbers 0 and 5 were never listed, so no size is given for them.
    EXPECT_FALSE(session.GetMessageSize(0, size));
    EXPECT_FALSE(session.GetMessageSize(5, size));
}

TEST(Pop3Session, EmptyMailboxGivesAnEmptySizeTable)
{
    // "+OK\r\n.\r\n" is a listing without entries: List succeeds, but no number has a size.
    CScriptedPop3Server server(
        {LoggedIn().Expect("STAT\r\n").Send("+OK 0 0\r\n").Expect("LIST\r\n").Send("+OK\r\n.\r\n")});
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
    // The first Dele sends STAT and LIST before DELE 2 to load the size table.
    EXPECT_TRUE(session.Dele(2));
    // Unlisted numbers 3 and 70000 fail without any DELE being sent, as Received at the end shows.
    EXPECT_FALSE(session.Dele(3));
    EXPECT_FALSE(session.Dele(70000));
    EXPECT_TRUE(session.Dele(1));
    EXPECT_TRUE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nSTAT\r\nLIST\r\nDELE 2\r\nDELE 1\r\nQUIT\r\n");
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
    // The status line and the CRLF before the terminator are gone, but "..dot" keeps its doubled
    // dot: the text is not un-stuffed.
    EXPECT_EQ(text.GetText(), "From: a@b\r\n\r\nline one\r\n..dot\r\nend");
}

TEST(Pop3Session, MessageLargerThanItsListedSizeButWithinItsBoundArrivesWhole)
{
    // Listed as 20000 bytes but 100000 bytes of body are sent; the test expects it whole, so a
    // message may exceed its listed size by this much.
    const std::string body(100000, 'b');
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 20000\r\n")
                                    .Expect("LIST\r\n")
                                    .Send("+OK\r\n1 20000\r\n.\r\n")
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
    // Both failures must come well before the idle limit, so a negative status line ends a reply
    // that would otherwise wait for a dot.
    EXPECT_FALSE(session.Top(1, text));
    EXPECT_EQ(session.GetLastReply(), "-ERR no TOP here");
    EXPECT_FALSE(session.Retr(1, text));
    EXPECT_EQ(session.GetLastReply(), "-ERR no such message");
    EXPECT_LT(ElapsedMs(start), CPop3Session::kReplyIdleLimitMs);
    // A failed Top or Retr leaves no text behind.
    EXPECT_FALSE(text.HasText());
    EXPECT_FALSE(session.IsBroken());
}

TEST(Pop3Session, SilenceMidReplyBreaksTheSessionAfterTheIdleLimit)
{
    // The LIST reply has an entry but no terminating dot, then silence past the idle limit.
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
    // A window of 50 ms before and 400 ms after the limit allows for scheduling slack.
    EXPECT_GE(ElapsedMs(start), CPop3Session::kReplyIdleLimitMs - 50);
    EXPECT_LT(ElapsedMs(start), CPop3Session::kReplyIdleLimitMs + 400);
    EXPECT_EQ(session.GetLastReply(), "The server stopped answering.");
    EXPECT_TRUE(session.IsBroken());
}

TEST(Pop3Session, SilentServerNeverGreets)
{
    // Silence from the start: Open fails and the last reply stays empty, unlike a greeting cut off
    // partway, which gives a reason.
    CScriptedPop3Server server({Script().Pause(CPop3Session::kReplyIdleLimitMs + 300)});
    CPop3Session session;
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_EQ(session.GetLastReply(), "");
}

TEST(Pop3Session, PeerClosingMidReplyBreaksTheSessionWithoutQuotingThePart)
{
    // The RETR answer stops mid-header and the server closes; the partial "Subject: cut" is
    // neither quoted nor put into the text.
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
    EXPECT_EQ(session.GetLastReply(), "The server closed the connection.");
    EXPECT_TRUE(session.IsBroken());
    EXPECT_FALSE(text.HasText());
}

TEST(Pop3Session, LongLoginLinesAreSentWhole)
{
    // With 300- and 700-byte login lines, Failures is empty only if each arrives as the whole
    // expected line.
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
    // A CR or LF in the password or user name would smuggle a second command; Open must refuse
    // both before connecting.
    EXPECT_FALSE(session.Open(kHost, "joe", "secret\r\nDELE 1", server.Port()));
    EXPECT_FALSE(session.Open(kHost, "joe\nDELE 1", "secret", server.Port()));
    // A connection made would already be waiting on the listener.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Zero accepted connections shows the refusal came before any connect.
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(Pop3Session, CloseWithoutConnectionSendsNothing)
{
    CPop3Session session;
    // With no connection, Close returns false, also on a second call.
    EXPECT_FALSE(session.Close());
    EXPECT_FALSE(session.Close());
}

TEST(Pop3Session, OpenAgainQuitsTheEarlierConnectionFirst)
{
    // Two scripts, one per accepted connection; the second Open must send QUIT on the first
    // connection, and Received(0) is what that first connection got.
    CScriptedPop3Server server({LoggedIn().Expect("QUIT\r\n").Send("+OK\r\n"), LoggedIn()});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    ASSERT_TRUE(OpenJoe(session, server));
    session.Close();
    server.Finish();
    EXPECT_EQ(server.Received(0), "USER joe\r\nPASS secret\r\nQUIT\r\n");
    EXPECT_EQ(server.Accepted(), 2);
}

// ---------------------------------------------------------------------------
// The reply scanner on its own: every reply fed in every piece size, from
// byte by byte to whole.

namespace {

using EState = CReplyScanner::EState;

struct ScanRow
{
    // Row name, also used as the test name.
    const char* name;
    // Whether the reply ends with a dot line rather than its first CRLF.
    bool multiLine;
    // Bound on a one-line reply, or on the status line of a multi-line one, CRLF included.
    std::size_t lineBytes;
    // Bound on all bytes of a multi-line reply, its terminator included.
    std::size_t readBound;
    // Bytes kept of a multi-line reply; bytes past it are read but dropped.
    std::size_t keepBound;
    const char* bytes;
    // The state expected once all bytes are fed.
    EState state;
    const char* text; // what is kept, when the reply ended in step
};
void PrintTo(const ScanRow& row, std::ostream* out)
{
    *out << row.name;
}

class ReplyScannerSplits : public ::testing::TestWithParam<ScanRow>
{
};

} // namespace

TEST_P(ReplyScannerSplits, EndsWhereTheTerminatorFirstOccursInEverySplit)
{
    const ScanRow& row = GetParam();
    const std::string_view bytes(row.bytes);
    // Every piece size from one byte to the whole reply is fed to a fresh scanner, so a terminator
    // split across pieces must give the same state as one fed whole.
    for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
        CReplyScanner scanner({row.multiLine, row.lineBytes, row.readBound, row.keepBound, 0});
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            scanner.Take(bytes.substr(at, piece));
        ASSERT_EQ(scanner.GetState(), row.state) << "pieces of " << piece;
        if (row.text != nullptr) {
            // Kept text includes the status line but neither the CRLF before the dot line nor the
            // dot line itself.
            EXPECT_EQ(scanner.TakeText(), row.text) << "pieces of " << piece;
        }
    }
}

// Worked bounds: "+OK 12\r\n" is 8 bytes and fits a lineBytes of 8, while "+OK 123\r\n" is 9 and
// is too long. "+OK\r\n0123456789012\r\n.\r\n" is 5+15+3 = 23 bytes and fits 23, but 26 bytes
// exceed 20. A keep bound of 12 keeps "+OK\r\n" plus 7 letters. The 14-byte body line there
// completes despite a lineBytes of 8, so that bound covers only the status line. Any byte after
// the end, even a second dot line, makes the reply unsolicited.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyScannerSplits,
    ::testing::Values(
        ScanRow{"Line", false, 64, 0, 0, "+OK hi\r\n", EState::complete, "+OK hi"},
        ScanRow{"NegativeLine", false, 64, 0, 0, "-ERR no\r\n", EState::complete, "-ERR no"},
        ScanRow{"LineFollowedByMore", false, 64, 0, 0, "+OK hi\r\n+OK", EState::unsolicited, nullptr},
        ScanRow{"LineExactlyAtItsBound", false, 8, 0, 0, "+OK 12\r\n", EState::complete, "+OK 12"},
        ScanRow{"LineOverItsBound", false, 8, 0, 0, "+OK 123\r\n", EState::tooLong, nullptr},
        ScanRow{"LineWithoutEndOverItsBound", false, 8, 0, 0, "+OK 1234567", EState::tooLong, nullptr},
        ScanRow{"EmptyListingEndsInTheStatusLineEnd", true, 64, 100, 100, "+OK\r\n.\r\n", EState::complete, "+OK"},
        ScanRow{"MessageKeepsStuffedDots", true, 64, 100, 100, "+OK\r\nA: b\r\n\r\n..dot\r\n.\r\n", EState::complete,
                "+OK\r\nA: b\r\n\r\n..dot"},
        ScanRow{"NegativeStatusEndsAMultiLineReply", true, 64, 100, 100, "-ERR gone\r\n", EState::complete,
                "-ERR gone"},
        ScanRow{"BytesAfterANegativeStatus", true, 64, 100, 100, "-ERR gone\r\n.\r\n", EState::unsolicited, nullptr},
        ScanRow{"SecondTerminatorIsNotAskedFor", true, 64, 100, 100, "+OK\r\nA\r\n.\r\n.\r\n", EState::unsolicited,
                nullptr},
        ScanRow{"StatusLineOverItsBound", true, 8, 100, 100, "+OK 123456\r\nA\r\n.\r\n", EState::tooLong, nullptr},
        ScanRow{"MultiLineOverItsBound", true, 64, 20, 20, "+OK\r\n0123456789012345\r\n.\r\n", EState::tooLong,
                nullptr},
        ScanRow{"MultiLineExactlyAtItsBound", true, 64, 23, 23, "+OK\r\n0123456789012\r\n.\r\n", EState::complete,
                "+OK\r\n0123456789012"},
        ScanRow{"PastItsKeepBoundIsReadAndDropped", true, 8, 100, 12, "+OK\r\nabcdefghijkl\r\n.\r\n", EState::complete,
                "+OK\r\nabcdefg"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The clock of one wait, asked at times of the test's choosing.

namespace {

using Verdict = CReplyClock::EVerdict;
using EWait = CReplyClock::EWait;
using std::chrono::milliseconds;

// A fixed start an hour after the clock's epoch; every call gets a time relative to it, so these
// tests never read the real clock.
const auto kT0 = CReplyClock::Clock::time_point() + std::chrono::hours(1);

} // namespace

TEST(ReplyClock, IdleLimitCountsFromTheLastData)
{
    // With default limits the idle limit is 2000 ms: 1999 waits and 2000 is idle; after data at
    // 1500, idle comes at 3500. Judge's second argument is the bytes received so far.
    CReplyClock clock({}, EWait::line, nullptr, kT0);
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(1999), 0), Verdict::wait);
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(2000), 0), Verdict::idle);
    clock.NoteData(kT0 + milliseconds(1500));
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(3499), 1), Verdict::wait);
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(3500), 1), Verdict::idle);
}

TEST(ReplyClock, OneLineReplyEndsAtItsBoundHoweverSteadyItsTrickle)
{
    CReplyClock clock({}, EWait::line, nullptr, kT0);
    std::size_t received = 0;
    // Data every 1500 ms stays inside the 2000 ms idle limit, and the wait goes on up to 28500 ms.
    for (int ms = 0; ms < 30000; ms += 1500) {
        clock.NoteData(kT0 + milliseconds(ms));
        ASSERT_EQ(clock.Judge(kT0 + milliseconds(ms), ++received), Verdict::wait) << ms;
    }
    clock.NoteData(kT0 + milliseconds(30000));
    // At 30000 ms the one-line bound ends the reply as too slow, though data has just come.
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(30000), ++received), Verdict::tooSlow);
}

TEST(ReplyClock, MultiLineReplyMustAverageItsRateOnceItsFirstWhileIsOver)
{
    // No rate is asked before 30000 ms, so 10 bytes at 29999 waits.
    CReplyClock clock({}, EWait::multiLine, nullptr, kT0);
    clock.NoteData(kT0 + milliseconds(29999));
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(29999), 10), Verdict::wait);
    clock.NoteData(kT0 + milliseconds(40000));
    // At 40000 ms, 40960 bytes (1024 a second on average since the start) still waits, and one
    // byte less is too slow.
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(40000), 40 * 1024), Verdict::wait);
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(40000), 40 * 1024 - 1), Verdict::tooSlow);
}

TEST(ReplyClock, ClearedFlagEndsTheWaitAfterTheGraceFromWhenItWasSeen)
{
    std::atomic<bool> keepRunning{true};
    CReplyClock clock({}, EWait::line, &keepRunning, kT0);
    // The flag is seen set at 100 ms and cleared before the Judge at 1000, which first sees it
    // clear; cancel comes 500 ms after that, at 1500.
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(100), 0), Verdict::wait);
    keepRunning = false;
    clock.NoteData(kT0 + milliseconds(1000));
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(1000), 1), Verdict::wait);
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(1499), 1), Verdict::wait);
    EXPECT_EQ(clock.Judge(kT0 + milliseconds(1500), 1), Verdict::cancelled);

    // A clock created with the flag already clear, here for a connect, also waits the 500 ms grace
    // from its first Judge.
    CReplyClock alreadyCleared({}, EWait::connect, &keepRunning, kT0);
    EXPECT_EQ(alreadyCleared.Judge(kT0, 0), Verdict::wait);
    EXPECT_EQ(alreadyCleared.Judge(kT0 + milliseconds(499), 0), Verdict::wait);
    EXPECT_EQ(alreadyCleared.Judge(kT0 + milliseconds(500), 0), Verdict::cancelled);
}

TEST(ReplyClock, ConnectWaitsForTheSystemAndTheHandshakeForTheOneLineBound)
{
    CReplyClock connect({}, EWait::connect, nullptr, kT0);
    // A connect is not bounded by this clock: 100 s still waits.
    EXPECT_EQ(connect.Judge(kT0 + std::chrono::seconds(100), 0), Verdict::wait);
    CReplyClock handshake({}, EWait::handshake, nullptr, kT0);
    // The handshake gets the same 30000 ms bound as a one-line reply.
    EXPECT_EQ(handshake.Judge(kT0 + milliseconds(29999), 0), Verdict::wait);
    EXPECT_EQ(handshake.Judge(kT0 + milliseconds(30000), 0), Verdict::tooSlow);
}

// ---------------------------------------------------------------------------
// A session that cannot trust its replies any more sends nothing more.

namespace {

// Short times, so that tests of the time bounds run quickly.
CPop3Limits QuickLimits()
{
    // Idle 300 ms, 900 ms for a one-line reply, and 900 ms before a multi-line reply must keep its
    // rate.
    CPop3Limits limits;
    limits.m_nIdleMs = 300;
    limits.m_nLineReplyMs = 900;
    limits.m_nSlowReplyAfterMs = 900;
    return limits;
}

// Logged in, then STAT and LIST with the listing given.
Script Listed(const std::string& listing)
{
    // STAT claims one 1000-byte message whatever the listing holds; each listing line must end in
    // CRLF, since only the dot line is appended.
    return LoggedIn().Expect("STAT\r\n").Send("+OK 1 1000\r\n").Expect("LIST\r\n").Send("+OK\r\n" + listing + ".\r\n");
}

} // namespace

TEST(Pop3Session, BytesAfterAReplyBreakTheSessionAndNothingMoreIsSent)
{
    // NOOP is answered by two lines; the second is unsolicited, so the session breaks.
    CScriptedPop3Server server({LoggedIn().Expect("NOOP\r\n").Send("+OK\r\n+OK early\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    EXPECT_FALSE(session.Noop());
    EXPECT_TRUE(session.IsBroken());
    EXPECT_EQ(session.GetLastReply(), "The server sent data that was not asked for.");
    int count = 0;
    int size = 0;
    // Once broken, Stat fails without sending STAT and the break reason stays as the last reply.
    EXPECT_FALSE(session.Stat(count, size));
    EXPECT_EQ(session.GetLastReply(), "The server sent data that was not asked for.");
    // Close returns false and sends no QUIT, as Received shows.
    EXPECT_FALSE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nNOOP\r\n");
}

TEST(Pop3Session, DataWaitingBeforeACommandBreaksTheSessionBeforeItIsSent)
{
    // The server speaks 30 ms after login without being asked.
    CScriptedPop3Server server({LoggedIn().Pause(30).Send("+OK surprise\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    // The sleep lets those bytes wait at the client; Noop must see them and fail before sending
    // NOOP.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(session.Noop());
    EXPECT_EQ(session.GetLastReply(), "The server sent data that was not asked for.");
    session.Close();
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\n");
}

TEST(Pop3Session, CloseBeforeACommandIsSeenAsAClose)
{
    // The server closes right after login.
    CScriptedPop3Server server({LoggedIn().Close()});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    // The sleep lets the close arrive first, and Noop reports it as a close.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(session.Noop());
    EXPECT_TRUE(session.IsBroken());
    EXPECT_EQ(session.GetLastReply(), "The server closed the connection.");
}

TEST(Pop3Session, CleanNegativeReplyKeepsTheSessionInStep)
{
    // A "-ERR" that ends cleanly leaves the session usable: STAT and QUIT follow as scripted.
    CScriptedPop3Server server({LoggedIn()
                                    .Expect("NOOP\r\n")
                                    .Send("-ERR not now\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+OK 0 0\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    EXPECT_FALSE(session.Noop());
    EXPECT_FALSE(session.IsBroken());
    EXPECT_EQ(session.GetLastReply(), "-ERR not now");
    int count = -1;
    int size = -1;
    EXPECT_TRUE(session.Stat(count, size));
    EXPECT_TRUE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, LateReplyIsNeverTakenForTheNextOne)
{
    const CPop3Limits limits = QuickLimits();
    // With a 300 ms idle limit, TOP 1's answer comes 500 ms late, after the session has broken.
    CScriptedPop3Server server({Listed("1 10\r\n2 10\r\n")
                                    .Expect("TOP 1 0\r\n")
                                    .Pause(limits.m_nIdleMs + 200)
                                    .Send("+OK\r\nSubject: one\r\n\r\n.\r\n")});
    CPop3Session session;
    session.SetLimits(limits);
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    EXPECT_FALSE(session.Top(1, text));
    EXPECT_EQ(session.GetLastReply(), "The server stopped answering.");
    // The sleep lets the late reply arrive; Top(2) must not take it as its answer and sends no TOP
    // at all, as Received shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.Top(2, text));
    EXPECT_FALSE(text.HasText());
    EXPECT_FALSE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nSTAT\r\nLIST\r\nTOP 1 0\r\n");
}

TEST(Pop3Session, CutOffGreetingIsReportedWithoutItsBytes)
{
    const CPop3Limits limits = QuickLimits();
    // One greeting cut off by a close and one by silence past the idle limit. Each gives its
    // reason without the partial bytes, breaks the session, and the server gets nothing, not even
    // QUIT.
    for (const auto& [script, reason] :
         {std::pair{Script().Send("+OK hostile").Close(), "The server closed the connection."},
          std::pair{Script().Send("+O").Pause(limits.m_nIdleMs + 300), "The server stopped answering."}}) {
        CScriptedPop3Server server({script});
        CPop3Session session;
        session.SetLimits(limits);
        EXPECT_FALSE(OpenJoe(session, server));
        EXPECT_EQ(session.GetLastReply(), reason);
        EXPECT_TRUE(session.IsBroken());
        server.Finish();
        EXPECT_EQ(server.Received(), "");
    }
}

TEST(Pop3Session, LineOverItsBoundBreaksTheSessionAtOnce)
{
    // 9000 bytes with no line end; failure must come within 500 ms, on size rather than on idle.
    CScriptedPop3Server server({Script().Send(std::string(9000, 'x'))});
    CPop3Session session;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_LT(ElapsedMs(start), 500);
    EXPECT_EQ(session.GetLastReply(), "The server sent a reply that was too long.");
}

TEST(Pop3Session, HeaderPastItsKeepBoundIsDroppedAndTheSessionStaysInStep)
{
    CPop3Limits limits;
    limits.m_nHeaderKeepBytes = 16384;
    std::string header;
    // Numbered header lines up to just over 40000 bytes.
    for (int i = 0; header.size() < 40000; ++i)
        header += "X-Filler-" + std::to_string(i) + ": some words of a long header\r\n";
    CScriptedPop3Server server({Listed("1 40000\r\n")
                                    .Expect("TOP 1 0\r\n")
                                    .Send("+OK\r\n" + header + "\r\n.\r\n")
                                    .Expect("NOOP\r\n")
                                    .Send("+OK\r\n")});
    CPop3Session session;
    session.SetLimits(limits);
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    // Top succeeds although the header is cut at the keep bound.
    ASSERT_TRUE(session.Top(1, text));
    // The status line "+OK\r\n" was kept too.
    EXPECT_EQ(text.GetText().size(), limits.m_nHeaderKeepBytes - 5);
    EXPECT_TRUE(header.starts_with(text.GetText()));
    // NOOP succeeding shows the rest of the reply was read and dropped.
    EXPECT_TRUE(session.Noop());
}

TEST(Pop3Session, MessagePastItsBoundBreaksTheSession)
{
    // Listed as 10 bytes but sent with a 70000-byte body, so the reply is too long and no text is
    // kept.
    CScriptedPop3Server server({Listed("1 10\r\n")
                                    .Expect("RETR 1\r\n")
                                    .Send("+OK\r\nSubject: big\r\n\r\n" + std::string(70000, 'b') + "\r\n.\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    EXPECT_FALSE(session.Retr(1, text));
    EXPECT_EQ(session.GetLastReply(), "The server sent a reply that was too long.");
    EXPECT_FALSE(text.HasText());
}

TEST(Pop3Session, ListingThatCannotBeReadFailsInStep)
{
    // A line without numbers, a repeated number, number 0, a number past the int range and a
    // number without a size.
    for (const char* listing :
         {"1 100\r\nhello\r\n", "1 100\r\n1 200\r\n", "0 100\r\n", "2147483648 10\r\n", "1\r\n"}) {
        CScriptedPop3Server server({Listed(listing).Expect("NOOP\r\n").Send("+OK\r\n")});
        CPop3Session session;
        ASSERT_TRUE(OpenJoe(session, server));
        // List fails, yet the reply is read whole, so NOOP still works and no number counts as
        // listed.
        EXPECT_FALSE(session.List()) << listing;
        EXPECT_EQ(session.GetLastReply(), "The server's message list could not be read.");
        EXPECT_TRUE(session.Noop()) << listing;
        EXPECT_FALSE(session.IsListed(1));
        session.Close();
    }
}

TEST(Pop3Session, OnlyListedNumbersAreMessages)
{
    // The listing has gaps: only 2 and 5 are messages.
    CScriptedPop3Server server({Listed("2 200\r\n5 500\r\n")});
    CPop3Session session;
    ASSERT_TRUE(OpenJoe(session, server));
    ASSERT_TRUE(session.List());
    ASSERT_EQ(session.GetListing().size(), 2u);
    // GetListing keeps listed order, so index 1 is message 5.
    EXPECT_EQ(session.GetListing()[1].m_nNumber, 5);
    EXPECT_EQ(session.GetListing()[1].m_nSize, 500u);
    EXPECT_TRUE(session.IsListed(2));
    EXPECT_FALSE(session.IsListed(1));
    EXPECT_FALSE(session.IsListed(3));
    // An unlisted number is refused without breaking the session.
    EXPECT_FALSE(session.Dele(3));
    EXPECT_FALSE(session.IsBroken());
}

TEST(Pop3Session, TrickledLineReplyEndsAtItsBound)
{
    const CPop3Limits limits = QuickLimits();
    // A 66-byte greeting at one byte every 50 ms: each byte beats the 300 ms idle limit, but the
    // whole would take 3.3 s, so the 900 ms one-line bound ends it.
    CScriptedPop3Server server({Script().Trickle("+OK " + std::string(60, 'x') + "\r\n", 50)});
    CPop3Session session;
    session.SetLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenJoe(session, server));
    EXPECT_GE(ElapsedMs(start), limits.m_nLineReplyMs - 50);
    EXPECT_LT(ElapsedMs(start), limits.m_nLineReplyMs + 500);
    EXPECT_EQ(session.GetLastReply(), "The server sent too slowly.");
}

TEST(Pop3Session, TrickledMultiLineReplyMustKeepItsAverageRate)
{
    const CPop3Limits limits = QuickLimits();
    // About 114 bytes at one every 50 ms, and never a terminator; the test expects it to end as
    // too slow near m_nSlowReplyAfterMs.
    CScriptedPop3Server server(
        {Listed("1 1000\r\n").Expect("TOP 1 0\r\n").Trickle("+OK\r\nSubject: " + std::string(100, 's'), 50)});
    CPop3Session session;
    session.SetLimits(limits);
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.Top(1, text));
    EXPECT_GE(ElapsedMs(start), limits.m_nSlowReplyAfterMs - 50);
    EXPECT_LT(ElapsedMs(start), limits.m_nSlowReplyAfterMs + 500);
    EXPECT_EQ(session.GetLastReply(), "The server sent too slowly.");
}

TEST(Pop3Session, SlowButSteadyMessageStillArrives)
{
    CPop3Limits limits = QuickLimits();
    limits.m_nSlowReplyAfterMs = 300;
    // Ten times the least rate, so that a busy machine's late wake-ups of
    // the server do not make it too slow.
    const std::string line = std::string(998, 'm') + "\r\n";
    // Six 1000-byte lines, 100 ms apart, after the status line.
    Script script = Listed("1 6000\r\n").Expect("RETR 1\r\n").Send("+OK\r\n");
    for (int i = 0; i < 6; ++i)
        script.Pause(100).Send(line);
    CScriptedPop3Server server({script.Send(".\r\n")});
    CPop3Session session;
    session.SetLimits(limits);
    ASSERT_TRUE(OpenJoe(session, server));
    CMessageText text;
    ASSERT_TRUE(session.Retr(1, text)) << session.GetLastReply();
    // Six lines less the CRLF before the dot line; the status line is not kept.
    EXPECT_EQ(text.GetText().size(), 6 * line.size() - 2);
}

// ---------------------------------------------------------------------------
// Cancel: a cleared keep-running flag ends any wait within its short grace.

namespace {

struct CancelRow
{
    const char* name;
    // What the server sends and expects for this row.
    Script script;
    // What runs before the wait that is cancelled (logging in, say).
    std::function<bool(CPop3Session&, CScriptedPop3Server&)> before;
    // The wait that is cancelled; it must fail.
    std::function<bool(CPop3Session&, CScriptedPop3Server&)> wait;
};
void PrintTo(const CancelRow& row, std::ostream* out)
{
    *out << row.name;
}

class Pop3Cancel : public ::testing::TestWithParam<CancelRow>
{
};

// A reply that trickles in, a byte every 100 ms, for far longer than a test.
const std::string kEndless = "+OK\r\nSubject: " + std::string(400, 's');

// The before-step for the greeting row, where Open itself is the wait.
bool Nothing(CPop3Session&, CScriptedPop3Server&)
{
    return true;
}

} // namespace

TEST_P(Pop3Cancel, ClearedFlagEndsATrickledWaitWellWithinASecond)
{
    const CancelRow& row = GetParam();
    CScriptedPop3Server server({row.script});
    std::atomic<bool> keepRunning{true};
    CPop3Session session;
    // The session watches this flag during its waits.
    session.SetKeepRunning(&keepRunning);
    ASSERT_TRUE(row.before(session, server));
    std::chrono::steady_clock::time_point cleared;
    // Clears the flag after 300 ms and records when, so the bound below is measured from the
    // clearing.
    std::thread canceller([&keepRunning, &cleared] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cleared = std::chrono::steady_clock::now();
        keepRunning = false;
    });
    EXPECT_FALSE(row.wait(session, server));
    const auto ended = std::chrono::steady_clock::now();
    canceller.join();
    // The wait must end within 1000 ms of the clearing.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - cleared).count(), 1000);
    EXPECT_EQ(session.GetLastReply(), "Cancelled while waiting for the server.");
    EXPECT_TRUE(session.IsBroken());
    session.Close();
    server.Finish();
    // No QUIT is sent after a cancel, not even by Close.
    EXPECT_EQ(server.Received().find("QUIT"), std::string::npos);
}

// TOP and RETR rows list their message as 100000 bytes, and the trickle never ends, so only the
// cleared flag can end them.
INSTANTIATE_TEST_SUITE_P(
    Waits, Pop3Cancel,
    ::testing::Values(CancelRow{"Greeting", Script().Trickle(kEndless, 100), Nothing, OpenJoe},
                      CancelRow{"Top", Listed("1 100000\r\n").Expect("TOP 1 0\r\n").Trickle(kEndless, 100), OpenJoe,
                                [](CPop3Session& session, CScriptedPop3Server&) {
                                    CMessageText text;
                                    return session.Top(1, text);
                                }},
                      CancelRow{"Retr", Listed("1 100000\r\n").Expect("RETR 1\r\n").Trickle(kEndless, 100), OpenJoe,
                                [](CPop3Session& session, CScriptedPop3Server&) {
                                    CMessageText text;
                                    return session.Retr(1, text);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A check queued behind a cancelled one still connects and reads with the
// flag already clear: prompt replies are used as ever.
TEST(Pop3Session, PromptRepliesAreStillUsedWhileTheFlagIsClear)
{
    // The flag is clear from the start; prompt replies are still used, as a clear flag cancels
    // only after its grace.
    CScriptedPop3Server server({LoggedIn().Expect("STAT\r\n").Send("+OK 1 10\r\n").Expect("QUIT\r\n").Send("+OK\r\n")});
    const std::atomic<bool> keepRunning{false};
    CPop3Session session;
    session.SetKeepRunning(&keepRunning);
    ASSERT_TRUE(OpenJoe(session, server));
    int count = 0;
    int size = 0;
    EXPECT_TRUE(session.Stat(count, size));
    EXPECT_TRUE(session.Close());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST(Pop3Session, OpensOverAConnectionMadeElsewhere)
{
    int ends[2];
    // A connected socket pair: the session gets ends[0], and a thread plays the server on ends[1].
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::thread server([end = ends[1]] {
        // Reads until a CRLF has arrived, then replies; it returns without replying if recv fails
        // or the peer closes. MSG_NOSIGNAL makes a send to a closed end fail with an error instead
        // of raising SIGPIPE.
        const auto answer = [end](const char* reply) {
            char buffer[64];
            std::string line;
            while (line.find("\r\n") == std::string::npos) {
                const auto got = recv(end, buffer, sizeof buffer, 0);
                if (got <= 0)
                    return;
                line.append(buffer, static_cast<std::size_t>(got));
            }
            send(end, reply, std::strlen(reply), MSG_NOSIGNAL);
        };
        // The 8-byte greeting goes first, unasked.
        send(end, "+OK hi\r\n", 8, MSG_NOSIGNAL);
        // Answers USER, PASS and QUIT in that order.
        answer("+OK\r\n");
        answer("+OK\r\n");
        answer("+OK bye\r\n");
        close(end);
    });
    CPop3Session session;
    // OpenConnected logs in over a descriptor that is already connected, with no host or port
    // given.
    EXPECT_TRUE(session.OpenConnected(ends[0], "joe", "secret"));
    EXPECT_TRUE(session.Close());
    server.join();
}
