/*
 * Tests a POP3 mailbox client against a scripted local server. Each test builds a script of
 * expected commands and canned replies, points the mailbox at the server's port with SetServer,
 * and calls Connect, FetchAllHeaders, DeleteMessages or the single-message getters. It then checks
 * the commands the server received, the records, the error text and the progress notes. The
 * fixture's keep-running flag and recording receiver are handed to the mailbox by address, so
 * clearing the flag or counting posts changes how far the fetch and delete loops go. A
 * parameterized table runs broken and hostile servers through one connect, fetch, delete and
 * disconnect sequence under shortened time limits.
 */
#include "mail/Mailbox.h"
#include "platform/SocketApi.h"
#include "tests/support/RecordingNoteReceiver.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using Script = CScriptedPop3Server::Script;
using Entry = CRecordingNoteReceiver::Entry;

// Login, the NOOP and STAT of Connect, and the STAT and LIST that come
// before the first message of a listing.
Script Connected(int count, const std::string& listing)
{
    // STAT is expected twice: once inside Connect after NOOP, and again when the listing starts.
    // LIST then returns the given lines closed by a lone dot. The octet total is always 5000.
    return CScriptedPop3Server::MailboxLogin()
        .Expect("NOOP\r\n")
        .Send("+OK\r\n")
        .Expect("STAT\r\n")
        .Send("+OK " + std::to_string(count) + " 5000\r\n")
        .Expect("STAT\r\n")
        .Send("+OK " + std::to_string(count) + " 5000\r\n")
        .Expect("LIST\r\n")
        .Send("+OK\r\n" + listing + ".\r\n");
}

std::string Header(const std::string& subject)
{
    // The header ends in CRLF, so callers append one more CRLF for the blank line that closes it.
    // The fetch test expects this Date to show as 11/15/1994 08:12 AM, which is the time as
    // written and not shifted by its -0500 offset.
    return "From: Ann <ann@example.com>\r\nTo: joe@example.com\r\nSubject: " + subject +
           "\r\nDate: Tue, 15 Nov 1994 08:12:31 -0500\r\n";
}

CProgressNote Note(int kind, int value, int total)
{
    return CProgressNote::Make(kind, value, total);
}

// Clears the keep-running flag when the n-th note is posted.
class CancellingReceiver : public CRecordingNoteReceiver
{
public:
    CancellingReceiver(std::atomic<bool>& flag, int afterPosts) : m_flag(flag), m_left(afterPosts) {}
    void PostNote(const CProgressNote& note) override
    {
        CRecordingNoteReceiver::PostNote(note);
        // The note is recorded before the flag is cleared, so the entry list still holds the post
        // that cancelled. Because the count is decremented first, a count of 1 clears the flag on
        // the very first post, and a count of 0 never reaches zero here.
        if (--m_left == 0)
            m_flag = false;
    }

private:
    // This refers to a flag owned by the caller, which must outlive the receiver.
    std::atomic<bool>& m_flag;
    int m_left;
};

std::uint16_t UnusedPort()
{
    // Binding to loopback port 0 lets the system choose a free port, which getsockname reads back.
    // Closing the probe leaves nothing listening there, so a later connect to that port is
    // refused.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// m_keepRunning and m_notes are declared before m_mailbox. They are therefore built before, and
// destroyed after, the mailbox that holds their addresses.
class MailboxTest : public ::testing::Test
{
protected:
    void Use(CScriptedPop3Server& server)
    {
        m_mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), &m_notes, &m_keepRunning);
    }

    std::atomic<bool> m_keepRunning{true};
    CRecordingNoteReceiver m_notes;
    CMailbox m_mailbox;
};

} // namespace

// Connect is checked to send USER, PASS, CAPA, NOOP and STAT, in that order. Right after Connect,
// GetMailboxSize returns STAT's octet total of 4000 unchanged.
TEST_F(MailboxTest, ConnectsWithCapaNoopAndStatAndDisconnectsOnce)
{
    CScriptedPop3Server server({CScriptedPop3Server::MailboxLogin()
                                    .Expect("NOOP\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+OK 3 4000\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    EXPECT_TRUE(m_mailbox.IsConnected());
    EXPECT_EQ(m_mailbox.GetMessageCount(), 3);
    EXPECT_EQ(m_mailbox.GetMailboxSize(), 4000);
    EXPECT_TRUE(m_mailbox.Disconnect());
    // The second Disconnect still returns true, but the script and Received show only one QUIT, so
    // nothing more goes out.
    EXPECT_TRUE(m_mailbox.Disconnect());
    EXPECT_FALSE(m_mailbox.IsConnected());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nCAPA\r\nNOOP\r\nSTAT\r\nQUIT\r\n");
}

TEST_F(MailboxTest, WrongPasswordReportsTheServersReply)
{
    // The script starts from an empty Script rather than MailboxLogin, so no CAPA is expected.
    // After the -ERR to PASS, the mailbox sends QUIT, and Connect fails with the reply line, minus
    // its CRLF, as the error.
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("-ERR [AUTH] Authentication failed.\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    Use(server);
    EXPECT_FALSE(m_mailbox.Connect());
    EXPECT_FALSE(m_mailbox.IsConnected());
    EXPECT_EQ(m_mailbox.GetError(), "-ERR [AUTH] Authentication failed.");
}

TEST(Mailbox, SilentFailuresGiveTheGenericReason)
{
    // The resolver is replaced so the lookup fails without any name service. An empty function
    // restores it afterwards, which keeps the replacement from leaking into later tests. The
    // receiver and flag are passed as null in both cases.
    CSocketApi::SetResolver([](const std::string&, std::uint32_t&) { return false; });
    CMailbox unknownHost;
    unknownHost.SetServer("no-such-host.invalid", "joe", "secret", 110, nullptr, nullptr);
    EXPECT_FALSE(unknownHost.Connect());
    EXPECT_EQ(unknownHost.GetError(), "Cannot connect to POP3 Server.\nPlease check your login information.");
    CSocketApi::SetResolver({});

    CMailbox refused;
    refused.SetServer("127.0.0.1", "joe", "secret", UnusedPort(), nullptr, nullptr);
    EXPECT_FALSE(refused.Connect());
    EXPECT_EQ(refused.GetError(), CMailbox::kConnectFailed);
}

TEST_F(MailboxTest, FetchesEveryHeaderAndBodyWithProgressNotes)
{
    // A body mode of 0 makes each TOP be followed by a RETR of the same message. The second
    // message's header has neither From nor Date.
    CScriptedPop3Server server({Connected(2, "1 1023\r\n2 2047\r\n")
                                    .Expect("TOP 1 0\r\n")
                                    .Send("+OK\r\n" + Header("first") + "\r\n.\r\n")
                                    .Expect("RETR 1\r\n")
                                    .Send("+OK\r\n" + Header("first") + "\r\nbody one\r\n.\r\n")
                                    .Expect("TOP 2 0\r\n")
                                    .Send("+OK\r\nSubject: second\r\n\r\n.\r\n")
                                    .Expect("RETR 2\r\n")
                                    .Send("+OK\r\nSubject: second\r\n\r\nbody two\r\n.\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    m_mailbox.FetchAllHeaders(0);
    EXPECT_EQ(m_mailbox.GetMessageCount(), 2);
    EXPECT_EQ(m_mailbox.GetMailboxSize(), 4); // 5000 octets in KB
    const auto& headers = m_mailbox.GetHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0]->m_nIndex, 0);
    EXPECT_EQ(headers[0]->m_strFrom, "Ann <ann@example.com>");
    EXPECT_EQ(headers[0]->m_strTo, "joe@example.com");
    EXPECT_EQ(headers[0]->m_strSubject, "first");
    // The sizes show KB is rounded down: 1023 octets give 1023 / 1024 = 0, and 2047 octets give 1.
    EXPECT_EQ(headers[0]->m_nSizeKB, 0u);
    EXPECT_EQ(headers[0]->m_date.Format("%m/%d/%Y %I:%M %p"), "11/15/1994 08:12 AM");
    EXPECT_EQ(headers[0]->m_text.GetBody(), "body one");
    EXPECT_EQ(headers[1]->m_nIndex, 1);
    EXPECT_EQ(headers[1]->m_strSubject, "second");
    EXPECT_EQ(headers[1]->m_nSizeKB, 1u);
    EXPECT_FALSE(headers[1]->m_date.IsValid());
    // One note is posted per fetched message, with the count so far and the total of 2. A third
    // entry then repeats 2 of 2 with its flag set.
    EXPECT_EQ(m_notes.Entries(), (std::vector<Entry>{{Note(PN_GET_PROGRESS, 1, 2), false},
                                                     {Note(PN_GET_PROGRESS, 2, 2), false},
                                                     {Note(PN_GET_PROGRESS, 2, 2), true}}));
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(MailboxTest, HeadersOnlyAndFailedTopsStillGiveRecords)
{
    // A body mode of -1 sends no RETR. The refused TOP still leaves a record for message 1, with
    // an empty subject and an invalid date.
    CScriptedPop3Server server({Connected(2, "1 100\r\n2 200\r\n")
                                    .Expect("TOP 1 0\r\n")
                                    .Send("-ERR gone\r\n")
                                    .Expect("TOP 2 0\r\n")
                                    .Send("+OK\r\nSubject: kept\r\n\r\n.\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    m_mailbox.FetchAllHeaders(-1);
    const auto& headers = m_mailbox.GetHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0]->m_strSubject, "");
    EXPECT_FALSE(headers[0]->m_date.IsValid());
    EXPECT_EQ(headers[1]->m_strSubject, "kept");
    EXPECT_FALSE(headers[1]->m_text.HasText());
    m_mailbox.Disconnect();
    // Disconnect clears the records.
    EXPECT_TRUE(m_mailbox.GetHeaders().empty());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(MailboxTest, EmptyMailboxSendsNoNote)
{
    // The listing's STAT reports 0 messages, so no LIST or TOP follows. Not even the closing note
    // is posted.
    CScriptedPop3Server server({CScriptedPop3Server::MailboxLogin()
                                    .Expect("NOOP\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+OK 0 0\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+OK 0 0\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    m_mailbox.FetchAllHeaders(0);
    EXPECT_TRUE(m_mailbox.GetHeaders().empty());
    EXPECT_TRUE(m_notes.Entries().empty());
}

TEST_F(MailboxTest, FailedStatKeepsItsReplyAsTheError)
{
    // The listing's STAT is refused after Connect's STAT had reported 1 message. The test expects
    // the count to drop to 0 and the reply to become the error.
    CScriptedPop3Server server({CScriptedPop3Server::MailboxLogin()
                                    .Expect("NOOP\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+OK 1 10\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("-ERR mailbox locked\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    m_mailbox.FetchAllHeaders(0);
    EXPECT_EQ(m_mailbox.GetError(), "-ERR mailbox locked");
    EXPECT_EQ(m_mailbox.GetMessageCount(), 0);
    EXPECT_TRUE(m_mailbox.GetHeaders().empty());
}

TEST_F(MailboxTest, CancellingStopsFetchingAfterTheCurrentMessage)
{
    // The flag is cleared by the first post, which is the 1 of 3 note after TOP 1. The loop then
    // stops, leaving one record. The closing note still reports 3 of 3, the total rather than the
    // number fetched.
    CancellingReceiver notes(m_keepRunning, 1);
    CScriptedPop3Server server({Connected(3, "1 10\r\n2 10\r\n3 10\r\n")
                                    .Expect("TOP 1 0\r\n")
                                    .Send("+OK\r\nSubject: one\r\n\r\n.\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    m_mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), &notes, &m_keepRunning);
    ASSERT_TRUE(m_mailbox.Connect());
    m_mailbox.FetchAllHeaders(-1);
    EXPECT_EQ(m_mailbox.GetHeaders().size(), 1u);
    EXPECT_EQ(notes.Entries(),
              (std::vector<Entry>{{Note(PN_GET_PROGRESS, 1, 3), false}, {Note(PN_GET_PROGRESS, 3, 3), true}}));
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

namespace {

// A connected mailbox of n messages whose size table is loaded.
Script ReadyToDelete(int count)
{
    std::string listing;
    for (int i = 1; i <= count; ++i)
        listing += std::to_string(i) + " 100\r\n";
    // Unlike Connected, this script has no second STAT. LIST is the first command after Connect,
    // sent by the delete and detail calls before their own commands.
    return CScriptedPop3Server::MailboxLogin()
        .Expect("NOOP\r\n")
        .Send("+OK\r\n")
        .Expect("STAT\r\n")
        .Send("+OK " + std::to_string(count) + " 5000\r\n")
        .Expect("LIST\r\n")
        .Send("+OK\r\n" + listing + ".\r\n");
}

// Answers every DELE and NOOP the client sends, then QUIT.
Script& AnswerAll(Script& script, const std::vector<std::string>& commands)
{
    // The caller's script is changed in place and returned by reference, so it can be passed
    // straight to the server's constructor.
    for (const auto& command : commands)
        script.Expect(command + "\r\n").Send("+OK\r\n");
    script.Expect("QUIT\r\n").Send("+OK\r\n");
    return script;
}

std::vector<std::string> DeletesWithKeepAlive(int count)
{
    std::vector<std::string> commands;
    // The count runs down, with a NOOP after each DELE whose number is a multiple of ten. For 25
    // this gives DELE 25 to DELE 20, NOOP, DELE 19 to DELE 10, NOOP, then DELE 9 to DELE 1. For 10
    // it gives DELE 10, NOOP, then DELE 9 to DELE 1.
    for (int k = count; k >= 1; --k) {
        commands.push_back("DELE " + std::to_string(k));
        if (k % 10 == 0)
            commands.push_back("NOOP");
    }
    return commands;
}

} // namespace

TEST_F(MailboxTest, DeletesFromTheLastIndexToTheFirst)
{
    Script script = ReadyToDelete(3);
    CScriptedPop3Server server({AnswerAll(script, {"DELE 3", "DELE 2", "DELE 1"})});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    // Indexes are zero-based and DELE numbers one-based, so indexes 0 to 2 become DELE 3, DELE 2
    // and DELE 1, highest first. A single PN_DELETED note with value 0 and total 3 follows.
    m_mailbox.DeleteMessages({0, 1, 2});
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(m_notes.Entries(), (std::vector<Entry>{{Note(PN_DELETED, 0, 3), true}}));
}

TEST_F(MailboxTest, KeepAliveNoopAfterEveryTenthDeletionCountingDown)
{
    // Each count gets its own server and mailbox with null receiver and flag, so the fixture's
    // mailbox is not used here.
    for (int count : {10, 25}) {
        std::vector<std::uint32_t> indexes;
        for (int i = 0; i < count; ++i)
            indexes.push_back(static_cast<std::uint32_t>(i));
        Script script = ReadyToDelete(count);
        CScriptedPop3Server server({AnswerAll(script, DeletesWithKeepAlive(count))});
        CMailbox mailbox;
        mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), nullptr, nullptr);
        ASSERT_TRUE(mailbox.Connect());
        mailbox.DeleteMessages(indexes);
        mailbox.Disconnect();
        server.Finish();
        EXPECT_EQ(server.Failures(), "") << count;
    }
}

TEST_F(MailboxTest, CancellingStopsDeletingButTheNoteCountsEveryIndex)
{
    Script script = ReadyToDelete(3);
    CScriptedPop3Server server({AnswerAll(script, {"DELE 3"})});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    // With the flag already clear, DeleteMessages still sends the first DELE (DELE 3) before it
    // stops. The note still counts all three indexes.
    m_keepRunning = false;
    m_mailbox.DeleteMessages({0, 1, 2});
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(m_notes.Entries(), (std::vector<Entry>{{Note(PN_DELETED, 0, 3), true}}));
}

TEST_F(MailboxTest, IndexesPastSixteenBitsAreNotMistakenForOthers)
{
    Script script = ReadyToDelete(2);
    CScriptedPop3Server server({script.Expect("QUIT\r\n").Send("+OK\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    // 65536 is one past the 16-bit range. Cut to 16 bits it would read as 0 and delete message 1.
    // Since only two messages are listed, no DELE may go out.
    m_mailbox.DeleteMessages({65536});
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(server.Received().find("DELE"), std::string::npos);
}

TEST_F(MailboxTest, DetailsFetchHeaderAndSmallBodiesOnly)
{
    Script script = ReadyToDelete(2);
    script.Expect("TOP 1 0\r\n")
        .Send("+OK\r\n" + Header("hello") + "\r\n.\r\n")
        .Expect("RETR 2\r\n")
        .Send("+OK\r\nSubject: x\r\n\r\nsmall body\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Send("+OK\r\n");
    CScriptedPop3Server server({script});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    // GetHeaderText sends TOP with zero body lines and returns the header with its final CRLF but
    // without the blank line.
    EXPECT_EQ(m_mailbox.GetHeaderText(0), Header("hello"));
    // The script expects only one RETR. This call with 12 must therefore send nothing, while the
    // next call with 10 retrieves message 2.
    EXPECT_EQ(m_mailbox.GetBodyText(1, 12, 10), "");
    EXPECT_EQ(m_mailbox.GetBodyText(1, 10, 10), "small body");
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    EXPECT_TRUE(m_notes.Entries().empty());
}

// ---------------------------------------------------------------------------
// Hostile and broken servers, one row each: what the mailbox must and must
// not do. Once the session breaks no DELE goes out and no QUIT commits the
// DELEs sent before; a clean negative reply in step is only that reply's
// failure. The byte bounds are the product's; only the times are shortened.

namespace {

// Tells apart a QUIT that was never sent, one answered with -ERR, and one answered with +OK.
enum class EQuit { notSent, refused, confirmed };

// One table row: the server script, then the expected Connect result, record count, DELEs
// received, HasFailed value, error text and QUIT outcome. The body mode defaults to -1 (headers
// only), and a zero memory bound skips the memory check.
struct Misbehaviour
{
    const char* name;
    Script server;
    bool connects;
    std::size_t records;
    std::size_t deles; // DELE commands the server received
    bool failed;
    std::string reason;
    EQuit quit;
    long maxGrowthMB = 0; // the most the process's peak memory may grow; 0: not measured
    int bodyMode = -1;
};
// Googletest prints the parameter through this, so failure messages show the row name.
void PrintTo(const Misbehaviour& row, std::ostream* out)
{
    *out << row.name;
}

// 1 << 20 is 1,048,576 bytes. The flood sizes of 200 and 1024 times this exceed the 64 MB bound on
// peak growth many times over.
constexpr std::size_t kMB = 1u << 20;
const std::string kL3 = "1 100\r\n2 100\r\n3 100\r\n";

// The 500 ms pause in LateTopReply exceeds the 300 ms idle limit, so it counts as the server
// having stopped. The 30 ms pause in DataBeforeACommand stays under it, so the extra +OK arrives
// and is reported as unsolicited.
CPop3Limits TableLimits()
{
    CPop3Limits limits;
    limits.m_nIdleMs = 300;
    limits.m_nLineReplyMs = 1500;
    limits.m_nSlowReplyAfterMs = 1500;
    return limits;
}

Script LoginOnly()
{
    return CScriptedPop3Server::MailboxLogin();
}

// Logged in, NOOP and STAT of Connect answered; STAT claims count messages.
Script ConnectedTo(const std::string& count)
{
    // The count is a string so that rows can send unreadable, negative or 32-bit maximum counts.
    return LoginOnly().Expect("NOOP\r\n").Send("+OK\r\n").Expect("STAT\r\n").Send("+OK " + count + " 5000\r\n");
}

// Connected, then the STAT and LIST of the listing.
Script ListedAs(const std::string& count, const std::string& listing)
{
    return ConnectedTo(count)
        .Expect("STAT\r\n")
        .Send("+OK " + count + " 5000\r\n")
        .Expect("LIST\r\n")
        .Send("+OK\r\n" + listing + ".\r\n");
}

std::string TopReply(int number)
{
    return "+OK\r\n" + Header("message " + std::to_string(number)) + "\r\n.\r\n";
}

std::string TopCommand(int number)
{
    return "TOP " + std::to_string(number) + " 0\r\n";
}

// Every TOP of messages 1 to n answered, then every DELE from n down to 1.
Script TopsAndDeles(Script script, int n)
{
    for (int i = 1; i <= n; ++i)
        script.Expect(TopCommand(i)).Send(TopReply(i));
    for (int i = n; i >= 1; --i)
        script.Expect("DELE " + std::to_string(i) + "\r\n").Send("+OK\r\n");
    return script;
}

Script Tops(Script script, int n)
{
    for (int i = 1; i <= n; ++i)
        script.Expect(TopCommand(i)).Send(TopReply(i));
    return script;
}

long PeakKB()
{
    rusage usage{};
    // ru_maxrss is the process's peak resident size in kilobytes. It never falls, so only growth
    // past the earlier peak shows up in the difference.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t found = 0;
    // The next search starts one past the last hit, so overlapping matches would each count. "DELE
    // " cannot overlap itself.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

class MailboxMisbehaviour : public ::testing::TestWithParam<Misbehaviour>
{
};

const std::string kStopped = "The server stopped answering.";
const std::string kClosed = "The server closed the connection.";
const std::string kTooLong = "The server sent a reply that was too long.";
const std::string kUnsolicited = "The server sent data that was not asked for.";
const std::string kTooSlow = "The server sent too slowly.";
// The row appends the reply line that could not be read after this prefix.
const std::string kBadStat = "The server's answer to STAT could not be read: ";

} // namespace

TEST_P(MailboxMisbehaviour, DeletesNothingOnceTheSessionBroke)
{
    const Misbehaviour& row = GetParam();
    CScriptedPop3Server server({row.server});
    std::atomic<bool> keepRunning{true};
    CMailbox mailbox;
    // The receiver is null and the flag is local, so each row starts with the flag set and no
    // notes are recorded.
    mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), nullptr, &keepRunning);
    // The limits are set before Connect so they already apply to reading the greeting.
    mailbox.SetSessionLimits(TableLimits());
    const long before = PeakKB();
    const bool connected = mailbox.Connect();
    std::size_t records = 0;
    if (connected) {
        mailbox.FetchAllHeaders(row.bodyMode);
        records = mailbox.GetHeaders().size();
        std::vector<std::uint32_t> everyRecord;
        // Every record's index is handed to DeleteMessages. A DELE count of zero in a broken row
        // therefore shows the mailbox held them back.
        for (const auto& header : mailbox.GetHeaders())
            everyRecord.push_back(static_cast<std::uint32_t>(header->m_nIndex));
        mailbox.DeleteMessages(everyRecord);
    }
    mailbox.Disconnect();
    // Integer division turns the kilobyte growth into whole MB, rounded down.
    const long grownMB = (PeakKB() - before) / 1024;
    server.Finish();
    EXPECT_EQ(connected, row.connects);
    EXPECT_EQ(records, row.records);
    EXPECT_EQ(Count(server.Received(), "DELE "), row.deles);
    EXPECT_EQ(mailbox.HasFailed(), row.failed);
    EXPECT_EQ(mailbox.GetError(), row.reason);
    // QUIT must appear among the received commands exactly when the row expects it sent, whether
    // confirmed or refused.
    EXPECT_EQ(server.Received().find("QUIT") != std::string::npos, row.quit != EQuit::notSent);
    EXPECT_EQ(mailbox.WasQuitConfirmed(), row.quit == EQuit::confirmed);
    if (row.maxGrowthMB != 0) {
        EXPECT_LT(grownMB, row.maxGrowthMB);
    }
    EXPECT_EQ(server.Failures(), "");
}

// Rows that break the session expect no further DELE and no QUIT. Rows refused in step expect
// QUIT, confirmed or refused. TopAndDeleRefusedInStep keeps HasFailed false while sending both
// DELEs. StatClaimsTheLargestCount (4294967295, the 32-bit maximum) and StatClaimsMoreThanListed
// still give three records, because records follow LIST, not STAT. EveryCommandRefused shows
// Connect returning true even after NOOP and STAT are refused. The flood rows bound peak memory
// growth to under 64 MB.
INSTANTIATE_TEST_SUITE_P(
    Servers, MailboxMisbehaviour,
    ::testing::Values(
        // Out of step: late, early, or silent in the middle.
        Misbehaviour{"LateTopReply",
                     ListedAs("3", kL3)
                         .Expect(TopCommand(1))
                         .Send(TopReply(1))
                         .Expect(TopCommand(2))
                         .Pause(500)
                         .Send(TopReply(2)),
                     true, 1, 0, true, kStopped, EQuit::notSent},
        Misbehaviour{"ReplyOneAhead", ListedAs("3", kL3).Expect(TopCommand(1)).Send(TopReply(1) + TopReply(2)), true, 0,
                     0, true, kUnsolicited, EQuit::notSent},
        Misbehaviour{"DataBeforeACommand",
                     Tops(ListedAs("3", kL3), 3).Expect("DELE 3\r\n").Send("+OK\r\n").Pause(30).Send("+OK\r\n"), true,
                     3, 1, true, kUnsolicited, EQuit::notSent},
        Misbehaviour{"SilenceMidReply", ListedAs("3", kL3).Expect(TopCommand(1)).Send("+OK\r\nSubject: half"), true, 0,
                     0, true, kStopped, EQuit::notSent},
        // The connection closed in the middle of each command.
        Misbehaviour{"CloseDuringCapa", CScriptedPop3Server::MailboxLogin("+OK\r\nTOP\r\n").Close(), false, 0, 0, true,
                     kClosed, EQuit::notSent},
        Misbehaviour{"CloseDuringNoop", LoginOnly().Expect("NOOP\r\n").Close(), false, 0, 0, true, kClosed,
                     EQuit::notSent},
        Misbehaviour{"CloseDuringStat", ConnectedTo("3").Expect("STAT\r\n").Close(), true, 0, 0, true, kClosed,
                     EQuit::notSent},
        Misbehaviour{"CloseDuringList",
                     ConnectedTo("3")
                         .Expect("STAT\r\n")
                         .Send("+OK 3 5000\r\n")
                         .Expect("LIST\r\n")
                         .Send("+OK\r\n1 100\r\n")
                         .Close(),
                     true, 0, 0, true, kClosed, EQuit::notSent},
        Misbehaviour{"CloseDuringTop", ListedAs("3", kL3).Expect(TopCommand(1)).Send("+OK\r\nFrom: a").Close(), true, 0,
                     0, true, kClosed, EQuit::notSent},
        Misbehaviour{"CloseDuringRetr",
                     ListedAs("3", kL3)
                         .Expect(TopCommand(1))
                         .Send(TopReply(1))
                         .Expect("RETR 1\r\n")
                         .Send("+OK\r\nSubject: part")
                         .Close(),
                     true, 1, 0, true, kClosed, EQuit::notSent, 0, 0},
        Misbehaviour{"CloseDuringDele", Tops(ListedAs("3", kL3), 3).Expect("DELE 3\r\n").Close(), true, 3, 1, true,
                     kClosed, EQuit::notSent},
        // Negative or unreadable replies in step: failures, but no break.
        Misbehaviour{"StatRefused", ConnectedTo("3").Expect("STAT\r\n").Send("-ERR mailbox locked\r\n"), true, 0, 0,
                     true, "-ERR mailbox locked", EQuit::confirmed},
        Misbehaviour{"StatGarbage", ConnectedTo("3").Expect("STAT\r\n").Send("+OK many 5000\r\n"), true, 0, 0, true,
                     kBadStat + "+OK many 5000", EQuit::confirmed},
        Misbehaviour{"StatNegativeCount", ConnectedTo("3").Expect("STAT\r\n").Send("+OK -3 100\r\n"), true, 0, 0, true,
                     kBadStat + "+OK -3 100", EQuit::confirmed},
        Misbehaviour{"EveryCommandRefused",
                     LoginOnly()
                         .Expect("NOOP\r\n")
                         .Send("-ERR no\r\n")
                         .Expect("STAT\r\n")
                         .Send("-ERR no\r\n")
                         .Expect("STAT\r\n")
                         .Send("-ERR no\r\n")
                         .Expect("QUIT\r\n")
                         .Send("-ERR no\r\n"),
                     true, 0, 0, true, "-ERR no", EQuit::refused},
        Misbehaviour{
            "ListRefused",
            ConnectedTo("3").Expect("STAT\r\n").Send("+OK 3 5000\r\n").Expect("LIST\r\n").Send("-ERR no listing\r\n"),
            true, 0, 0, true, "-ERR no listing", EQuit::confirmed},
        Misbehaviour{"TopAndDeleRefusedInStep",
                     ListedAs("2", "1 100\r\n2 100\r\n")
                         .Expect(TopCommand(1))
                         .Send("-ERR gone\r\n")
                         .Expect(TopCommand(2))
                         .Send(TopReply(2))
                         .Expect("DELE 2\r\n")
                         .Send("-ERR locked\r\n")
                         .Expect("DELE 1\r\n")
                         .Send("+OK\r\n"),
                     true, 2, 2, false, "", EQuit::confirmed},
        // What a server can make us hold.
        Misbehaviour{"OverlongGreeting", Script().Send(std::string(9000, 'x')), false, 0, 0, true, kTooLong,
                     EQuit::notSent},
        Misbehaviour{"GreetingWithoutLineEndFast", Script().Flood(200 * kMB, "x"), false, 0, 0, true, kTooLong,
                     EQuit::notSent, 64},
        Misbehaviour{"EndlessCapa", CScriptedPop3Server::MailboxLogin("+OK\r\n").Flood(1024 * kMB), false, 0, 0, true,
                     kTooLong, EQuit::notSent, 64},
        Misbehaviour{"EndlessTopWithoutDot",
                     ListedAs("1", "1 1000\r\n").Expect(TopCommand(1)).Send("+OK\r\n").Flood(1024 * kMB), true, 0, 0,
                     true, kTooLong, EQuit::notSent, 64},
        Misbehaviour{"LargestListedSizeThenEndlessTop",
                     ListedAs("1", "1 4294967295\r\n").Expect(TopCommand(1)).Send("+OK\r\n").Flood(1024 * kMB), true, 0,
                     0, true, kTooLong, EQuit::notSent, 64},
        Misbehaviour{"StatClaimsTheLargestCount", TopsAndDeles(ListedAs("4294967295", kL3), 3), true, 3, 3, false, "",
                     EQuit::confirmed, 64},
        Misbehaviour{"StatClaimsMoreThanListed", TopsAndDeles(ListedAs("100000", kL3), 3), true, 3, 3, false, "",
                     EQuit::confirmed},
        // Trickles, cut-offs and silence.
        Misbehaviour{"TrickledGreeting", Script().Trickle("+OK " + std::string(60, 'x') + "\r\n", 100), false, 0, 0,
                     true, kTooSlow, EQuit::notSent},
        Misbehaviour{
            "TrickledTop",
            ListedAs("1", "1 100000\r\n").Expect(TopCommand(1)).Trickle("+OK\r\nSubject: " + std::string(60, 's'), 100),
            true, 0, 0, true, kTooSlow, EQuit::notSent},
        Misbehaviour{"GreetingCutOff", Script().Send("+OK hostile").Close(), false, 0, 0, true, kClosed,
                     EQuit::notSent},
        Misbehaviour{"NoGreetingAtAll", Script().Close(), false, 0, 0, true, CMailbox::kConnectFailed, EQuit::notSent}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailboxTest, DeletionReportTellsAcceptedFromRefused)
{
    Script script = ReadyToDelete(3);
    // Indexes 2 and 1 become DELE 3 and DELE 2. The first is accepted and the second refused in
    // step.
    CScriptedPop3Server server({script.Expect("DELE 3\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("DELE 2\r\n")
                                    .Send("-ERR [IN-USE] locked\r\n")
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    // Index 4 is not listed: no DELE goes out for it, and it is in neither list.
    const CDeletionReport report = m_mailbox.DeleteMessages({1, 4, 2});
    // The report keeps zero-based indexes, not DELE numbers. The refusal pairs index 1 with the
    // server's reply, and HasFailed stays false because the reply came in step.
    EXPECT_EQ(report.m_accepted, (std::vector<std::uint32_t>{2}));
    ASSERT_EQ(report.m_refused.size(), 1u);
    EXPECT_EQ(report.m_refused[0].first, 1u);
    EXPECT_EQ(report.m_refused[0].second, "-ERR [IN-USE] locked");
    EXPECT_FALSE(m_mailbox.HasFailed());
    m_mailbox.Disconnect();
    EXPECT_TRUE(m_mailbox.WasQuitConfirmed());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(MailboxTest, ManualOperationsRespectABrokenSession)
{
    Script script = ReadyToDelete(2);
    // The extra +OK after TOP 1's reply is data nobody asked for, so it breaks the session during
    // GetHeaderText.
    CScriptedPop3Server server({script.Expect("TOP 1 0\r\n").Send(TopReply(1) + "+OK\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    EXPECT_EQ(m_mailbox.GetHeaderText(0), "");
    EXPECT_TRUE(m_mailbox.HasFailed());
    EXPECT_EQ(m_mailbox.GetError(), kUnsolicited);
    // After the break, GetBodyText and FetchMessageText return empty and false without contacting
    // the server. The received commands show no RETR and no QUIT.
    EXPECT_EQ(m_mailbox.GetBodyText(1, 1, 10), "");
    CMessageText text;
    EXPECT_FALSE(m_mailbox.FetchMessageText(1, text));
    EXPECT_FALSE(text.HasText());
    m_mailbox.Disconnect();
    EXPECT_FALSE(m_mailbox.WasQuitConfirmed());
    server.Finish();
    EXPECT_EQ(server.Received().find("RETR"), std::string::npos);
    EXPECT_EQ(server.Received().find("QUIT"), std::string::npos);
}

// A check queued behind a cancelled one runs with the flag already clear: it
// still connects, reads one header, sends one DELE and commits it with QUIT.
TEST_F(MailboxTest, QueuedCheckWithTheFlagClearStillReadsOneHeaderAndCommitsOneDele)
{
    m_keepRunning = false;
    CScriptedPop3Server server(
        {Connected(3, kL3).Expect(TopCommand(1)).Send(TopReply(1)).Expect("DELE 1\r\n").Send("+OK\r\n")});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    // With the flag clear from the start, the fetch loop still reads message 1's header before
    // stopping. DeleteMessages still sends DELE 1 for index 0, and Disconnect's QUIT is confirmed.
    m_mailbox.FetchAllHeaders(-1);
    ASSERT_EQ(m_mailbox.GetHeaders().size(), 1u);
    EXPECT_TRUE(m_mailbox.GetHeaders()[0]->m_bHeaderRead);
    EXPECT_EQ(m_mailbox.DeleteMessages({0}).m_accepted, (std::vector<std::uint32_t>{0}));
    m_mailbox.Disconnect();
    EXPECT_TRUE(m_mailbox.WasQuitConfirmed());
    EXPECT_FALSE(m_mailbox.HasFailed());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(MailboxTest, RecordsAreTheListedMessagesInNumberOrder)
{
    // STAT claims 9 messages, but LIST gives only 7 and 3, out of order. The count becomes 2. TOPs
    // go out in ascending number order, and each record's index is its number minus one (3 → 2, 7
    // → 6).
    CScriptedPop3Server server({Connected(9, "7 2048\r\n3 100\r\n")
                                    .Expect(TopCommand(3))
                                    .Send("-ERR gone\r\n")
                                    .Expect(TopCommand(7))
                                    .Send(TopReply(7))});
    Use(server);
    ASSERT_TRUE(m_mailbox.Connect());
    m_mailbox.FetchAllHeaders(-1);
    EXPECT_EQ(m_mailbox.GetMessageCount(), 2);
    const auto& headers = m_mailbox.GetHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0]->m_nIndex, 2);
    EXPECT_FALSE(headers[0]->m_bHeaderRead);
    EXPECT_EQ(headers[1]->m_nIndex, 6);
    // 2048 octets / 1024 = 2 KB.
    EXPECT_EQ(headers[1]->m_nSizeKB, 2u);
    EXPECT_TRUE(headers[1]->m_bHeaderRead);
    EXPECT_EQ(headers[1]->m_strSubject, "message 7");
    // The notes count the two listed messages, not STAT's nine.
    EXPECT_EQ(m_notes.Entries(), (std::vector<Entry>{{Note(PN_GET_PROGRESS, 1, 2), false},
                                                     {Note(PN_GET_PROGRESS, 2, 2), false},
                                                     {Note(PN_GET_PROGRESS, 2, 2), true}}));
    EXPECT_FALSE(m_mailbox.HasFailed());
}
