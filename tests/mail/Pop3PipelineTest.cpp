// Fetching a listing with a server that takes pipelined commands: the
// commands of a window go out before their replies come, the replies are
// read in order however they are cut, and what breaks in the middle of a
// window ends the session as a failed reply does. A server without
// PIPELINING gets one command at a time.
#include "mail/Mailbox.h"
#include "mail/Pop3Reasons.h"
#include "tests/support/RecordingNoteReceiver.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Script = CScriptedPop3Server::Script;

// The number of messages in the listing that most tests fetch.
constexpr int kCount = 8;
// The idle limit that Fetch puts into the session limits; FallsSilent pauses kIdleMs + 400 = 700
// ms to pass it.
constexpr int kIdleMs = 300;
// A multi-line CAPA reply that lists PIPELINING among other capabilities, ended by the ".\r\n"
// terminator.
const std::string kCapaPipelining = "+OK Capability list follows\r\nTOP\r\nUIDL\r\nPIPELINING\r\n.\r\n";

// Login with its CAPA answered with capa (nothing when empty), the NOOP and
// STAT of Connect, the STAT and LIST of the listing (count messages of 100
// octets).
Script Listed(const std::string& capa, int count = kCount)
{
    std::string listing;
    for (int n = 1; n <= count; ++n)
        listing += std::to_string(n) + " 100\r\n";
    // For count 8 this is "+OK 8 800\r\n", the count then the total octets.
    const std::string stat = "+OK " + std::to_string(count) + " " + std::to_string(100 * count) + "\r\n";
    // The Expect/Send pairs must follow the order the client sends, which kLoginToListing spells
    // out: NOOP, STAT twice, then LIST.
    Script script = CScriptedPop3Server::MailboxLogin(capa)
                        .Expect("NOOP\r\n")
                        .Send("+OK\r\n")
                        .Expect("STAT\r\n")
                        .Send(stat)
                        .Expect("STAT\r\n")
                        .Send(stat)
                        .Expect("LIST\r\n")
                        .Send("+OK\r\n" + listing + ".\r\n");
    return script;
}

// The exact bytes the client sends up to the listing; CAPA is sent even when Listed's capa is
// empty and unanswered.
const std::string kLoginToListing = "USER joe\r\nPASS secret\r\nCAPA\r\nNOOP\r\nSTAT\r\nSTAT\r\nLIST\r\n";

std::string Top(int n)
{
    // Asks for zero body lines, so the reply holds only the header.
    return "TOP " + std::to_string(n) + " 0\r\n";
}

std::string Retr(int n)
{
    return "RETR " + std::to_string(n) + "\r\n";
}

std::string Header(int n)
{
    return "Subject: message " + std::to_string(n) + "\r\n";
}

std::string TopReply(int n)
{
    // A reply holding a header block, the blank line ending it, and the ".\r\n" terminator; 30
    // bytes for message 1.
    return "+OK\r\n" + Header(n) + "\r\n.\r\n";
}

std::string RetrReply(int n)
{
    // The body line "body n" is what GetBody returns, without the line end.
    return "+OK\r\n" + Header(n) + "\r\nbody " + std::to_string(n) + "\r\n.\r\n";
}

// The commands from..to, or their replies, one after the other.
std::string Tops(int from, int to)
{
    std::string text;
    for (int n = from; n <= to; ++n)
        text += Top(n);
    return text;
}

std::string TopReplies(int from, int to)
{
    std::string text;
    for (int n = from; n <= to; ++n)
        text += TopReply(n);
    return text;
}

// Listed with PIPELINING and the TOPs of messages 1..last asked ahead, not
// yet answered.
Script TopsAsked(int last)
{
    // No reply is sent between the Expects, so the script passes only if every TOP reaches the
    // server before any reply is sent.
    Script script = Listed(kCapaPipelining);
    for (int n = 1; n <= last; ++n)
        script.Expect(Top(n));
    return script;
}

// Listed with PIPELINING, the eight TOPs asked ahead and answered.
Script FetchedAhead()
{
    // Eight TOPs, then all eight replies in one send.
    return TopsAsked(kCount).Send(TopReplies(1, kCount));
}

class Pop3PipelineTest : public ::testing::Test
{
protected:
    // Connects to server and fetches the headers (with bodies for bodyMode
    // 0 or more); limits shortened, window as given.
    void Fetch(CScriptedPop3Server& server, int bodyMode = -1, std::size_t commands = 128,
               std::size_t octets = 4u << 20)
    {
        // Only these three fields are changed; the rest keep CPop3Limits defaults.
        CPop3Limits limits;
        limits.m_nIdleMs = m_nIdleMs;
        limits.m_nAheadCommands = commands;
        limits.m_nAheadBytes = octets;
        m_mailbox.SetSessionLimits(limits);
        // The notes receiver and cancel flag are passed by address, so they must outlive the
        // mailbox. Members are destroyed in reverse order, and m_mailbox, declared last, goes
        // first.
        m_mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), &m_notes, &m_keepRunning);
        // A fatal assertion here returns only from Fetch, not from the calling test.
        ASSERT_TRUE(m_mailbox.Connect()) << m_mailbox.GetError();
        m_mailbox.FetchAllHeaders(bodyMode);
        for (const auto& header : m_mailbox.GetHeaders())
            m_subjects.push_back(header->m_bHeaderRead ? header->m_strSubject : "-");
    }

    // The subjects of the records the listing made (Disconnect drops the
    // records), "-" for one without a header.
    const std::vector<std::string>& Subjects() const { return m_subjects; }

    // Subjects for messages from..to in order; Expected(1, 1) is {"message 1"}.
    static std::vector<std::string> Expected(int from, int to)
    {
        std::vector<std::string> subjects;
        for (int n = from; n <= to; ++n)
            subjects.push_back("message " + std::to_string(n));
        return subjects;
    }

    // Collects the notes of the session; the first test expects kCount + 1 = 9 of them.
    CRecordingNoteReceiver m_notes;
    std::vector<std::string> m_subjects;
    // Tests may change it before calling Fetch.
    int m_nIdleMs = kIdleMs;
    // The flag that keeps the session running. It is atomic because the script thread clears it
    // through Call while the mailbox reads it.
    std::atomic<bool> m_keepRunning{true};
    CMailbox m_mailbox;
};

} // namespace

TEST_F(Pop3PipelineTest, PipeliningServerGetsEveryCommandOfTheWindowBeforeItAnswers)
{
    CScriptedPop3Server server({TopsAsked(kCount).Send(TopReplies(1, kCount)).Expect("QUIT\r\n").Send("+OK\r\n")});
    Fetch(server);
    m_mailbox.Disconnect();
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
    EXPECT_TRUE(m_mailbox.WasQuitConfirmed());
    // All eight TOPs follow LIST directly, and QUIT comes after them.
    EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, kCount) + "QUIT\r\n");
    EXPECT_EQ(m_notes.Entries().size(), static_cast<std::size_t>(kCount + 1));
}

TEST_F(Pop3PipelineTest, RecordsAreTheSameAsOneCommandAtATime)
{
    CScriptedPop3Server server({FetchedAhead()});
    Fetch(server);
    EXPECT_EQ(Subjects(), Expected(1, kCount));
    EXPECT_EQ(m_mailbox.GetMessageCount(), kCount);
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
}

TEST_F(Pop3PipelineTest, WithBodiesEachMessageHasItsTopAndItsRetrInTheStream)
{
    Script script = Listed(kCapaPipelining);
    std::string commands;
    std::string replies;
    for (int n = 1; n <= kCount; ++n) {
        // With body mode 0, each message's TOP is followed by its RETR before the next message's
        // TOP.
        script.Expect(Top(n)).Expect(Retr(n));
        commands += Top(n) + Retr(n);
        replies += TopReply(n) + RetrReply(n);
    }
    CScriptedPop3Server server({script.Send(replies)});
    Fetch(server, 0);
    ASSERT_EQ(Subjects(), Expected(1, kCount));
    // Index 4 is message 5.
    EXPECT_EQ(m_mailbox.GetHeaders()[4]->m_text.GetBody(), "body 5");
    m_mailbox.Disconnect();
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(server.Received(), kLoginToListing + commands + "QUIT\r\n");
}

// The window in commands and in octets owed: never more than window
// commands go out before a reply has come.
struct WindowRow
{
    const char* name;
    std::size_t commands;
    std::size_t octets;
    // The number of TOPs expected in flight. For the octet rows, 250 / 100 allows 2 TOPs, and 10
    // octets still allows 1, so a message larger than the window is not blocked.
    int window;
};

void PrintTo(const WindowRow& row, std::ostream* out)
{
    *out << row.name;
}

class WindowBound : public Pop3PipelineTest, public ::testing::WithParamInterface<WindowRow>
{
};

TEST_P(WindowBound, NoMoreCommandsAreOwedThanTheWindowHolds)
{
    const int window = GetParam().window;
    Script script = Listed(kCapaPipelining);
    // The first window of TOPs goes out before any reply.
    for (int n = 1; n <= window; ++n)
        script.Expect(Top(n));
    for (int n = 1; n <= kCount; ++n) {
        // Each reply frees one slot, so TOP n + window is expected only after reply n. With window
        // 3: TOPs 1–3, then TOPs 4–8 after replies 1–5, and nothing after replies 6–8.
        script.Quiet(60).Send(TopReply(n));
        if (n + window <= kCount)
            script.Expect(Top(n + window));
    }
    CScriptedPop3Server server({script});
    Fetch(server, -1, GetParam().commands, GetParam().octets);
    m_mailbox.Disconnect();
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(Subjects(), Expected(1, kCount));
    EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, kCount) + "QUIT\r\n");
}

// A TOP counts its LIST size (100 octets here) in the window.
INSTANTIATE_TEST_SUITE_P(Pop3Pipeline, WindowBound,
                         ::testing::Values(WindowRow{"ThreeCommands", 3, 4u << 20, 3},
                                           WindowRow{"TwoHundredFiftyOctets", 128, 250, 2},
                                           WindowRow{"OneCommand", 1, 4u << 20, 1},
                                           WindowRow{"LessThanOneMessage", 128, 10, 1}),
                         [](const auto& info) { return info.param.name; });

// Without PIPELINING in CAPA, each command waits for the reply before it.
struct CapaRow
{
    const char* name;
    // The raw reply to CAPA; empty means the server never answers it.
    std::string capa;
};

void PrintTo(const CapaRow& row, std::ostream* out)
{
    *out << row.name;
}

class WithoutPipelining : public Pop3PipelineTest, public ::testing::WithParamInterface<CapaRow>
{
};

TEST_P(WithoutPipelining, EachCommandWaitsForTheReplyBeforeIt)
{
    Script script = Listed(GetParam().capa);
    for (int n = 1; n <= kCount; ++n)
        script.Expect(Top(n)).Quiet(60).Send(TopReply(n));
    CScriptedPop3Server server({script.Expect("QUIT\r\n").Send("+OK\r\n")});
    Fetch(server);
    m_mailbox.Disconnect();
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
    EXPECT_EQ(Subjects(), Expected(1, kCount));
    EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, kCount) + "QUIT\r\n");
    EXPECT_TRUE(m_mailbox.WasQuitConfirmed());
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pop3Pipeline, WithoutPipelining,
    ::testing::Values(CapaRow{"OtherCapabilities", "+OK\r\nTOP\r\nUIDL\r\nSASL PLAIN\r\nPIPELINING-NOT\r\n.\r\n"},
                      CapaRow{"NoCapabilities", "+OK\r\n.\r\n"},
                      CapaRow{"CapaRefused", "-ERR unknown command\r\n"},
                      // The session waits out the idle limit, then goes on.
                      CapaRow{"CapaUnanswered", ""}),
    [](const auto& info) { return info.param.name; });
// clang-format on

TEST_F(Pop3PipelineTest, RepliesOfAWindowCutAtEveryByteStillGiveEveryRecord)
{
    // Trickle with 1 sends the eight replies in pieces of one byte each.
    CScriptedPop3Server server(
        {TopsAsked(kCount).Trickle(TopReplies(1, kCount), 1).Expect("QUIT\r\n").Send("+OK\r\n")});
    Fetch(server);
    m_mailbox.Disconnect();
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
    EXPECT_EQ(Subjects(), Expected(1, kCount));
}

TEST_F(Pop3PipelineTest, RepliesOfAWindowCutInTwoAnywhereStillGiveEveryRecord)
{
    // The replies of the window in two pieces, cut at each byte of the
    // first reply and the start of the second.
    const std::string replies = TopReplies(1, kCount);
    // TopReply(1) is 30 bytes, so cuts is 33 and cut runs 1..32. This covers every position inside
    // the first reply, the boundary after it, and the first two bytes of the second.
    const std::size_t cuts = TopReply(1).size() + 3;
    // One script per cut; the server plays them for successive sessions.
    std::vector<Script> scripts;
    for (std::size_t cut = 1; cut < cuts; ++cut) {
        Script script = Listed(kCapaPipelining);
        for (int n = 1; n <= kCount; ++n)
            script.Expect(Top(n));
        script.Send(replies.substr(0, cut)).Pause(5).Send(replies.substr(cut));
        scripts.push_back(script.Expect("QUIT\r\n").Send("+OK\r\n"));
    }
    CScriptedPop3Server server(scripts);
    for (std::size_t cut = 1; cut < cuts; ++cut) {
        // A fresh mailbox each session, with default limits and no notes receiver or cancel flag.
        CMailbox mailbox;
        CPop3Limits limits;
        mailbox.SetSessionLimits(limits);
        mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), nullptr, nullptr);
        ASSERT_TRUE(mailbox.Connect());
        mailbox.FetchAllHeaders(-1);
        ASSERT_EQ(mailbox.GetHeaders().size(), static_cast<std::size_t>(kCount)) << "cut at " << cut;
        // Messages 2 and 3 are checked as well, because their replies come after the cut.
        EXPECT_EQ(mailbox.GetHeaders()[1]->m_strSubject, "message 2") << "cut at " << cut;
        EXPECT_EQ(mailbox.GetHeaders()[2]->m_strSubject, "message 3") << "cut at " << cut;
        EXPECT_FALSE(mailbox.HasFailed()) << "cut at " << cut << ": " << mailbox.GetError();
        mailbox.Disconnect();
        EXPECT_TRUE(mailbox.WasQuitConfirmed()) << "cut at " << cut;
    }
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

// What goes wrong in the middle of a window of eight TOPs.
struct MidWindowRow
{
    const char* name;
    std::string replies; // what the server sends after the eight TOPs
    bool closes;         // then closes the connection
    int silentMs;        // then says nothing this long
    bool fails;          // the listing fails: no QUIT, nothing more sent
    const char* reason;  // the failure's reason
    // The subjects the records end with, "-" for a refused TOP.
    std::vector<std::string> subjects;
};

void PrintTo(const MidWindowRow& row, std::ostream* out)
{
    *out << row.name;
}

class MidWindow : public Pop3PipelineTest, public ::testing::WithParamInterface<MidWindowRow>
{
};

TEST_P(MidWindow, EndsTheSessionAsAFailedReplyDoes)
{
    const MidWindowRow& row = GetParam();
    // The eight TOPs are expected first; the row's replies follow, then a close or a silence.
    Script script = TopsAsked(kCount).Send(row.replies);
    if (row.closes)
        script.Close();
    if (row.silentMs > 0)
        script.Pause(row.silentMs);
    CScriptedPop3Server server({script});
    Fetch(server);
    m_mailbox.Disconnect();
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(m_mailbox.HasFailed(), row.fails);
    if (row.fails) {
        EXPECT_EQ(m_mailbox.GetError(), row.reason);
        // A failed listing sends no QUIT, so nothing follows the TOPs.
        EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, kCount));
    } else {
        // After a refused TOP the session goes on and ends with QUIT.
        EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, kCount) + "QUIT\r\n");
    }
    EXPECT_EQ(Subjects(), row.subjects);
}

// TopReply(3).substr(0, 12) is "+OK\r\nSubject", which stops partway through reply 3. TooLong puts
// a 70000-character line in reply 3. MoreThanWasAskedFor adds a ninth "+OK\r\n" and keeps only
// seven subjects. RefusesOneInStep answers TOP 3 with -ERR, leaving record 3 as "-" without
// failing.
INSTANTIATE_TEST_SUITE_P(
    Pop3Pipeline, MidWindow,
    ::testing::Values(
        MidWindowRow{"Closes",
                     TopReplies(1, 2) + TopReply(3).substr(0, 12),
                     true,
                     0,
                     true,
                     CPop3Reasons::kClosed,
                     {"message 1", "message 2"}},
        MidWindowRow{"ClosesBetweenReplies",
                     TopReplies(1, 3),
                     true,
                     0,
                     true,
                     CPop3Reasons::kClosed,
                     {"message 1", "message 2", "message 3"}},
        MidWindowRow{"FallsSilent",
                     TopReplies(1, 2) + TopReply(3).substr(0, 12),
                     false,
                     kIdleMs + 400,
                     true,
                     CPop3Reasons::kStoppedAnswering,
                     {"message 1", "message 2"}},
        MidWindowRow{"TooLong",
                     TopReplies(1, 2) + "+OK\r\n" + std::string(70000, 'x') + "\r\n.\r\n",
                     false,
                     0,
                     true,
                     CPop3Reasons::kTooLong,
                     {"message 1", "message 2"}},
        MidWindowRow{"MoreThanWasAskedFor",
                     TopReplies(1, kCount) + "+OK\r\n",
                     false,
                     0,
                     true,
                     CPop3Reasons::kUnsolicited,
                     {"message 1", "message 2", "message 3", "message 4", "message 5", "message 6", "message 7"}},
        MidWindowRow{"RefusesOneInStep",
                     TopReplies(1, 2) + "-ERR no such message\r\n" + TopReplies(4, kCount) + "",
                     false,
                     0,
                     false,
                     "",
                     {"message 1", "message 2", "-", "message 4", "message 5", "message 6", "message 7", "message 8"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Pop3PipelineTest, CancelSendsNothingNewReadsWhatIsOwedThenQuits)
{
    // The window holds four; the flag clears once they are all out.
    CScriptedPop3Server server({TopsAsked(4)
                                    .Call([this] { m_keepRunning = false; })
                                    .Send(TopReplies(1, 4))
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    // A window of four commands.
    Fetch(server, -1, 4);
    const auto start = std::chrono::steady_clock::now();
    m_mailbox.Disconnect();
    const auto took = std::chrono::steady_clock::now() - start;
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, 4) + "QUIT\r\n");
    // Only message 1 keeps its subject, although all four replies are read before QUIT.
    EXPECT_EQ(Subjects(), Expected(1, 1));
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
    EXPECT_TRUE(m_mailbox.WasQuitConfirmed());
    // Reading what is owed and sending QUIT takes well under half a second.
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST_F(Pop3PipelineTest, CancelWithRepliesThatNeverComeEndsWithinTheGraceWithoutQuit)
{
    // Only one of the four replies comes, then 1.5 s of silence.
    CScriptedPop3Server server({TopsAsked(4).Call([this] { m_keepRunning = false; }).Send(TopReply(1)).Pause(1500)});
    // The idle limit as the product has it: the cancel grace ends the wait.
    m_nIdleMs = CPop3Limits().m_nIdleMs;
    Fetch(server, -1, 4);
    const auto start = std::chrono::steady_clock::now();
    m_mailbox.Disconnect();
    const auto took = std::chrono::steady_clock::now() - start;
    server.Finish();

    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, 4));
    EXPECT_EQ(Subjects(), Expected(1, 1));
    EXPECT_TRUE(m_mailbox.HasFailed());
    EXPECT_EQ(m_mailbox.GetError(), CPop3Reasons::kCancelled);
    EXPECT_FALSE(m_mailbox.WasQuitConfirmed());
    // The wait is bounded by the cancel grace plus 300 ms, not by the idle limit.
    EXPECT_LT(took, std::chrono::milliseconds(CPop3Limits().m_nCancelGraceMs + 300));
}

TEST_F(Pop3PipelineTest, TextsAskedAheadAreReadInTurnAndOthersOneAtATime)
{
    // RETR 2 and RETR 5 go ahead; the text of message 5 drops the reply to
    // RETR 2 on the way, and the text of message 1 then goes alone.
    CScriptedPop3Server server({FetchedAhead()
                                    .Expect(Retr(2))
                                    .Expect(Retr(5))
                                    .Send(RetrReply(2) + RetrReply(5))
                                    .Expect(Retr(1))
                                    .Quiet(60)
                                    .Send(RetrReply(1))
                                    .Expect("QUIT\r\n")
                                    .Send("+OK\r\n")});
    Fetch(server);
    ASSERT_TRUE(m_mailbox.CanAskAhead());
    // Indexes count from 0: 1 is message 2 and 4 is message 5.
    ASSERT_TRUE(m_mailbox.AskTextAhead(1));
    ASSERT_TRUE(m_mailbox.AskTextAhead(4));
    CMessageText fifth;
    // Replies come in order, so reading message 5 first reads the reply to RETR 2.
    ASSERT_TRUE(m_mailbox.FetchMessageText(4, fifth));
    EXPECT_EQ(fifth.GetBody(), "body 5");
    CMessageText first;
    // Message 1 was not asked ahead, so RETR 1 goes out alone.
    ASSERT_TRUE(m_mailbox.FetchMessageText(0, first));
    EXPECT_EQ(first.GetBody(), "body 1");
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(Pop3PipelineTest, NothingIsAskedAheadOnceTheFlagIsClear)
{
    CScriptedPop3Server server({FetchedAhead()});
    Fetch(server);
    ASSERT_TRUE(m_mailbox.CanAskAhead());
    m_keepRunning = false;
    // With the flag clear, AskTextAhead returns false and sends nothing, without failing the
    // session.
    EXPECT_FALSE(m_mailbox.AskTextAhead(1));
    EXPECT_FALSE(m_mailbox.HasFailed()) << m_mailbox.GetError();
    m_mailbox.Disconnect();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    // Only QUIT follows the TOPs.
    EXPECT_EQ(server.Received(), kLoginToListing + Tops(1, kCount) + "QUIT\r\n");
}

TEST(Pop3PipelineCapa, AskedOnceRightAfterLoggingInWhateverTheMailboxHolds)
{
    // With the product's limits: an empty mailbox, one message, and a
    // listing fetched with the commands sent ahead.
    for (const int count : {0, 1, kCount}) {
        Script script;
        std::string expected;
        // An empty mailbox gets no LIST and no TOPs; the client ends with the second STAT.
        if (count == 0) {
            script = CScriptedPop3Server::MailboxLogin(kCapaPipelining)
                         .Expect("NOOP\r\n")
                         .Send("+OK\r\n")
                         .Expect("STAT\r\n")
                         .Send("+OK 0 0\r\n")
                         .Expect("STAT\r\n")
                         .Send("+OK 0 0\r\n");
            expected = "USER joe\r\nPASS secret\r\nCAPA\r\nNOOP\r\nSTAT\r\nSTAT\r\n";
        } else {
            script = Listed(kCapaPipelining, count);
            for (int n = 1; n <= count; ++n)
                script.Expect(Top(n));
            // All replies are sent after every TOP has been expected, so the client must send them
            // ahead under the default limits.
            for (int n = 1; n <= count; ++n)
                script.Send(TopReply(n));
            expected = kLoginToListing + Tops(1, count);
        }
        CScriptedPop3Server server({script.Expect("QUIT\r\n").Send("+OK\r\n")});
        CMailbox mailbox;
        // No SetSessionLimits call, so the product's default limits apply.
        mailbox.SetServer("127.0.0.1", "joe", "secret", server.Port(), nullptr, nullptr);
        ASSERT_TRUE(mailbox.Connect());
        mailbox.FetchAllHeaders(-1);
        EXPECT_EQ(mailbox.GetHeaders().size(), static_cast<std::size_t>(count));
        EXPECT_FALSE(mailbox.HasFailed()) << mailbox.GetError();
        mailbox.Disconnect();
        server.Finish();
        EXPECT_EQ(server.Failures(), "") << count;
        EXPECT_EQ(server.Received(), expected + "QUIT\r\n") << count;
    }
}
