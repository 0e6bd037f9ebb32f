#include "mail/Mailbox.h"
#include "platform/SocketApi.h"
#include "tests/support/RecordingNoteReceiver.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Script = CScriptedPop3Server::Script;
using Entry = CRecordingNoteReceiver::Entry;

// Login, the NOOP and STAT of Connect, and the STAT and LIST that come
// before the first message of a listing.
Script Connected(int count, const std::string& listing)
{
    return Script()
        .Send("+OK ready\r\n")
        .Expect("USER joe\r\n")
        .Send("+OK\r\n")
        .Expect("PASS secret\r\n")
        .Send("+OK\r\n")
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
        if (--m_left == 0)
            m_flag = false;
    }

private:
    std::atomic<bool>& m_flag;
    int m_left;
};

std::uint16_t UnusedPort()
{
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

class MailboxTest : public ::testing::Test
{
protected:
    void Use(CScriptedPop3Server& server) { m_mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), &m_notes, &m_keepRunning); }

    std::atomic<bool> m_keepRunning{true};
    CRecordingNoteReceiver m_notes;
    CMailbox m_mailbox;
};

} // namespace

TEST_F(MailboxTest, ConnectsWithNoopAndStatAndDisconnectsOnce)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("+OK\r\n")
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
    EXPECT_TRUE(m_mailbox.Disconnect());
    EXPECT_FALSE(m_mailbox.IsConnected());
    server.Finish();
    EXPECT_EQ(server.Received(), "USER joe\r\nPASS secret\r\nNOOP\r\nSTAT\r\nQUIT\r\n");
}

TEST_F(MailboxTest, WrongPasswordReportsTheServersReply)
{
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
    EXPECT_EQ(headers[0]->m_nSizeKB, 0u);
    EXPECT_EQ(headers[0]->m_date.Format("%m/%d/%Y %I:%M %p"), "11/15/1994 08:12 AM");
    EXPECT_EQ(headers[0]->m_text.GetBody(), "body one");
    EXPECT_EQ(headers[1]->m_nIndex, 1);
    EXPECT_EQ(headers[1]->m_strSubject, "second");
    EXPECT_EQ(headers[1]->m_nSizeKB, 1u);
    EXPECT_FALSE(headers[1]->m_date.IsValid());
    EXPECT_EQ(m_notes.Entries(), (std::vector<Entry>{{Note(PN_GET_PROGRESS, 1, 2), false},
                                                      {Note(PN_GET_PROGRESS, 2, 2), false},
                                                      {Note(PN_GET_PROGRESS, 2, 2), true}}));
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(MailboxTest, HeadersOnlyAndFailedTopsStillGiveRecords)
{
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
    EXPECT_TRUE(m_mailbox.GetHeaders().empty());
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(MailboxTest, EmptyMailboxSendsNoNote)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("+OK\r\n")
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
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("+OK\r\n")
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
    return Script()
        .Send("+OK ready\r\n")
        .Expect("USER joe\r\n")
        .Send("+OK\r\n")
        .Expect("PASS secret\r\n")
        .Send("+OK\r\n")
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
    for (const auto& command : commands)
        script.Expect(command + "\r\n").Send("+OK\r\n");
    script.Expect("QUIT\r\n").Send("+OK\r\n");
    return script;
}

std::vector<std::string> DeletesWithKeepAlive(int count)
{
    std::vector<std::string> commands;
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
    m_mailbox.DeleteMessages({0, 1, 2});
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(m_notes.Entries(), (std::vector<Entry>{{Note(PN_DELETED, 0, 3), true}}));
}

TEST_F(MailboxTest, KeepAliveNoopAfterEveryTenthDeletionCountingDown)
{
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
    EXPECT_EQ(m_mailbox.GetHeaderText(0), Header("hello"));
    EXPECT_EQ(m_mailbox.GetBodyText(1, 12, 10), "");
    EXPECT_EQ(m_mailbox.GetBodyText(1, 10, 10), "small body");
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    EXPECT_TRUE(m_notes.Entries().empty());
}
