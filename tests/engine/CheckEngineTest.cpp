/*
 * Runs CCheckJob against a scripted POP3 server and records every progress note, checking the
 * notes, the commands sent, the account totals and the message list. CheckEngineTest sets up
 * account 5, "Work", with the black list "junk.example", the white list "friend@junk" and the
 * subject rule "Prizes", and runs each job synchronously through RunJob. Listing produces the
 * server side for kMessages, and the cancellation cases stop the work during fetching, judging or
 * deleting. LazyBodyTest checks that a body is downloaded only when judging needs it, and
 * cross-checks each verdict with EvaluateMessage. The log-line and message-list tests stand alone.
 */
#include "engine/AccountCheck.h"
#include "engine/CheckJob.h"
#include "engine/MemoryMessageList.h"
#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/storage/StorageFixture.h"
#include "tests/support/RecordingNoteReceiver.h"
#include "tests/support/ScriptedPop3Server.h"

#include <cstring>

namespace {

using Script = CScriptedPop3Server::Script;
using Entry = CRecordingNoteReceiver::Entry;

// The size is in bytes and feeds LIST and STAT. Log lines and stored totals use whole KB with the
// remainder dropped: 1500 bytes give 1 KB and 3000 bytes give 2 KB.
struct Message
{
    std::string from;
    std::string subject;
    std::uint32_t size;
};

// 1 stays; 2 is black-listed; 3 matches the rule "Prizes"; 4 would match the
// rule too, but its sender is white-listed.
const std::vector<Message> kMessages = {
    {"boss@work.example", "Quarterly report", 2048},
    {"spammer@junk.example", "cheap pills", 1500},
    {"friend@home.example", "Win a prize now", 3000},
    {"Friend@Junk.example", "Your prize", 100},
};

// The log shows this date as 11/15/1994 08:12 AM, the clock time as written, with no zone
// conversion.
std::string HeaderOf(const Message& message)
{
    return "From: " + message.from + "\r\nTo: joe@example.com\r\nSubject: " + message.subject +
           "\r\nDate: Tue, 15 Nov 1994 08:12:31 -0500\r\n";
}

// Login, NOOP and STAT of the connection, then the headers of the first
// `fetched` messages. Nothing in these checks reads a body, so no message is
// downloaded whole.
Script Listing(std::size_t fetched, std::size_t count = kMessages.size())
{
    // For all four messages the total is 2048+1500+3000+100 = 6648 bytes, so STAT answers "+OK 4
    // 6648".
    std::uint32_t total = 0;
    std::string listing;
    for (std::size_t i = 0; i < count; ++i) {
        total += kMessages[i].size;
        listing += std::to_string(i + 1) + " " + std::to_string(kMessages[i].size) + "\r\n";
    }
    const std::string stat = "+OK " + std::to_string(count) + " " + std::to_string(total) + "\r\n";
    // The job sends STAT twice, and the script must match every command in order or Failures
    // reports it.
    Script script = CScriptedPop3Server::MailboxLogin()
                        .Expect("NOOP\r\n")
                        .Send("+OK\r\n")
                        .Expect("STAT\r\n")
                        .Send(stat)
                        .Expect("STAT\r\n")
                        .Send(stat);
    // With an empty mailbox the job sends no LIST or TOP.
    if (count == 0)
        return script;
    script.Expect("LIST\r\n").Send("+OK\r\n" + listing + ".\r\n");
    for (std::size_t i = 0; i < fetched; ++i) {
        const std::string number = std::to_string(i + 1);
        // "TOP n 0" asks for the header only; the reply ends with the blank line and the "."
        // terminator.
        script.Expect("TOP " + number + " 0\r\n").Send("+OK\r\n" + HeaderOf(kMessages[i]) + "\r\n.\r\n");
    }
    return script;
}

// The server refuses PASS, and the job is still expected to send QUIT before it tries again.
Script RefusedLogin()
{
    return Script()
        .Send("+OK ready\r\n")
        .Expect("USER joe\r\n")
        .Send("+OK\r\n")
        .Expect("PASS secret\r\n")
        .Send("-ERR [AUTH] Authentication failed.\r\n")
        .Expect("QUIT\r\n")
        .Send("+OK\r\n");
}

// Mirrors the deletion line the job logs. The fields are separated by "; \t", sizeKB is the
// already truncated size, and reason is a rule title or "Black Listed".
std::string LogLine(const Message& message, unsigned sizeKB, const std::string& reason)
{
    return "Delelted:  FROM: " + message.from + "; \tSUBJECT: " + message.subject +
           "; \tTO: joe@example.com; \tDATE: 11/15/1994 08:12 AM; \tSIZE: " + std::to_string(sizeKB) +
           " kb; \tRULE: " + reason + "\n";
}

// The flag records whether the note came through SendNote (true) or PostNote (false), as the
// receiver's overrides show.
Entry Sent(int kind, int value, int param, std::optional<std::string> text = std::nullopt)
{
    return {CProgressNote::Make(kind, value, param, std::move(text)), true};
}

Entry Posted(int kind, int value, int param)
{
    return {CProgressNote::Make(kind, value, param), false};
}

// Clears the keep-running flag when a chosen note arrives.
class CancellingReceiver : public CRecordingNoteReceiver
{
public:
    CancellingReceiver(CCancellation& cancellation, int kind, int value)
        : m_cancellation(cancellation), m_nKind(kind), m_nValue(value)
    {
    }
    void SendNote(const CProgressNote& note) override
    {
        CRecordingNoteReceiver::SendNote(note);
        Cancel(note);
    }
    void PostNote(const CProgressNote& note) override
    {
        CRecordingNoteReceiver::PostNote(note);
        Cancel(note);
    }

private:
    // Only kind and value are compared; the third field of the note is ignored.
    void Cancel(const CProgressNote& note)
    {
        if (note.m_nKind == m_nKind && note.m_nValue == m_nValue)
            m_cancellation.Request();
    }
    CCancellation& m_cancellation;
    int m_nKind;
    int m_nValue;
};

class CheckEngineTest : public StorageFixture
{
protected:
    // Arm must come first, otherwise the job would see nothing to keep running. The list paths use
    // account number 5, the same as the account, and the filter list stays off until a
    // LazyBodyTest row turns it on.
    void SetUp() override
    {
        StorageFixture::SetUp();
        m_cancellation.Arm();
        m_account = CAccount::CreateNew(5);
        std::strcpy(m_account->m_szTitle, "Work");
        std::strcpy(m_account->m_szServer, "127.0.0.1");
        std::strcpy(m_account->m_szLogin, "joe");
        std::strcpy(m_account->m_szPassword, "secret");
        m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST;
        WriteBytes(GetListPath(kBlackList, 5), "junk.example\r\n");
        WriteBytes(GetListPath(kWhiteList, 5), "friend@junk\r\n");
        CRuleList rules;
        auto rule = CMessageRule::CreateNew(*m_account);
        CRecordText::StoreZeroFilled(rule->m_szTitle, "Prizes");
        CRecordText::StoreZeroFilled(rule->m_szSubject, "prize");
        rule->m_dwSubjectFlags |= COND_ENABLED;
        rules.push_back(std::move(rule));
        std::string error;
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
    }

    // Runs one check job as the worker would, with the given receiver.
    void RunJob(CScriptedPop3Server& server, CNoteReceiver& receiver, bool quiet = false, bool dryRun = false)
    {
        // Each scripted server listens on its own port, so the account is pointed at it on every
        // run.
        m_account->m_nPort = server.Port();
        auto params = std::make_unique<CJobParams>();
        params->m_bDryRun = dryRun;
        params->m_pReceiver = &receiver;
        params->m_pAccount = m_account.get();
        params->m_pMessageList = &m_list;
        params->m_bQuiet = quiet;
        params->m_pCancellation = &m_cancellation;
        (new CCheckJob(std::move(params)))->Run(0);
        server.Finish();
    }

    // Rows hold zero-based message indexes; {3, 0} in the first test means messages 4 and 1 are
    // listed, the later one first.
    std::vector<int> ListedIndexes() const
    {
        std::vector<int> indexes;
        for (const auto& row : m_list.Rows())
            indexes.push_back(row.m_nIndex);
        return indexes;
    }

    std::unique_ptr<CAccount> m_account;
    CMemoryMessageList m_list;
    CCancellation m_cancellation;
};

} // namespace

// Deletions go from the last selected message down: DELE 3, then DELE 2. The mailbox drops from 4
// messages and 6 KB to 2 messages and 6-1-2 = 3 KB.
TEST_F(CheckEngineTest, WholeCheckSendsEveryNoteAndDeletesFromTheLastSelection)
{
    Script script = Listing(4);
    script.Expect("DELE 3\r\n").Send("+OK\r\n").Expect("DELE 2\r\n").Send("+OK\r\n").Expect("QUIT\r\n").Send("+OK\r\n");
    CScriptedPop3Server server({script});
    CRecordingNoteReceiver notes;
    RunJob(server, notes);

    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(notes.Entries(),
              (std::vector<Entry>{Sent(4, 1, 0, "Work"), Posted(1, 1, 4), Posted(1, 2, 4), Posted(1, 3, 4),
                                  Posted(1, 4, 4), Sent(1, 4, 4), Sent(2, 4, 6), Sent(8, 1, 4), Sent(8, 2, 4),
                                  Sent(7, 2, 0, LogLine(kMessages[1], 1, "Black Listed")), Sent(8, 3, 4),
                                  Sent(7, 3, 0, LogLine(kMessages[2], 2, "Prizes")), Sent(8, 4, 4), Sent(5, 4, 2),
                                  Sent(2, 2, 3), Sent(3, 2, 3), Sent(6, 0, 2), Sent(4, 2, 0, "Work"), Sent(6, 0, 1)}));
    EXPECT_EQ(m_account->m_nMessageCount, 2u);
    EXPECT_EQ(m_account->m_nMailboxSizeKB, 3u);
    EXPECT_TRUE(m_account->GetLastConnected().IsValid());
    EXPECT_EQ(ListedIndexes(), (std::vector<int>{3, 0}));
    EXPECT_EQ(m_cancellation.JobsUnderWay(), 0);
    EXPECT_TRUE(notes.Messages().empty());
}

// The preset count of 9 shows that an empty check overwrites the stored totals with zeros.
TEST_F(CheckEngineTest, EmptyMailboxStoresZerosAndJudgesNothing)
{
    CScriptedPop3Server server({Listing(0, 0).Expect("QUIT\r\n").Send("+OK\r\n")});
    CRecordingNoteReceiver notes;
    m_account->m_nMessageCount = 9;
    RunJob(server, notes);
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(notes.Entries(), (std::vector<Entry>{Sent(4, 1, 0, "Work"), Sent(2, 0, 0), Sent(3, 0, 0), Sent(6, 0, 0),
                                                   Sent(4, 2, 0, "Work"), Sent(6, 0, 1)}));
    EXPECT_EQ(m_account->m_nMessageCount, 0u);
    EXPECT_TRUE(m_list.Rows().empty());
}

// The request comes with the progress note for the first header, so the script offers only TOP 1.
// The final -1 and the extra "Work" log note mark the cancelled end.
TEST_F(CheckEngineTest, CancellingWhileFetchingStopsAfterTheCurrentHeader)
{
    CScriptedPop3Server server({Listing(1).Expect("QUIT\r\n").Send("+OK\r\n")});
    CancellingReceiver notes(m_cancellation, PN_GET_PROGRESS, 1);
    RunJob(server, notes);
    EXPECT_EQ(server.Failures(), "");
    const auto entries = notes.Entries();
    ASSERT_GE(entries.size(), 7u);
    // Fetching stops; one message is judged; the cut-short fill reports the
    // cancellation totals; the job logs the cancelled line.
    EXPECT_EQ(std::vector<Entry>(entries.begin() + 1, entries.begin() + 5),
              (std::vector<Entry>{Posted(1, 1, 4), Sent(1, 4, 4), Sent(2, 4, 6), Sent(8, 1, 4)}));
    EXPECT_EQ(std::vector<Entry>(entries.end() - 6, entries.end()),
              (std::vector<Entry>{Sent(2, 0, 1), Sent(3, 0, 1), Sent(6, 0, 0), Sent(4, 2, 0, "Work"),
                                  Sent(4, 3, 0, "Work"), Sent(6, 0, -1)}));
    EXPECT_EQ(m_account->m_nMessageCount, 0u);
    // A count of 0 with 1 KB is the cut-short pair, the same pair the Sent(2, 0, 1) stats note
    // reports.
    EXPECT_EQ(m_account->m_nMailboxSizeKB, 1u);
    EXPECT_TRUE(m_list.Rows().empty());
}

TEST_F(CheckEngineTest, CancellingWhileJudgingDeletesWhatWasSelectedSoFar)
{
    Script script = Listing(4);
    script.Expect("DELE 2\r\n").Send("+OK\r\n").Expect("QUIT\r\n").Send("+OK\r\n");
    CScriptedPop3Server server({script});
    // The request comes while message 2 is judged. Message 2 is still selected and logged, the job
    // stops, and only DELE 2 follows.
    CancellingReceiver notes(m_cancellation, PN_CHECK_PROGRESS, 2);
    RunJob(server, notes, true);
    EXPECT_EQ(server.Failures(), "");
    std::vector<Entry> logged;
    for (const auto& entry : notes.Entries()) {
        if (entry.note.m_nKind == PN_LOG_TEXT || entry.note.m_nKind == PN_CHECK_PROGRESS)
            logged.push_back(entry);
    }
    EXPECT_EQ(logged, (std::vector<Entry>{Sent(8, 1, 4), Sent(8, 2, 4),
                                          Sent(7, 2, 0, LogLine(kMessages[1], 1, "Black Listed"))}));
    // A quiet check stores the totals less every selected message.
    EXPECT_EQ(m_account->m_nMessageCount, 3u);
    EXPECT_EQ(m_account->m_nMailboxSizeKB, 5u);
}

TEST_F(CheckEngineTest, CancellingWhileDeletingStopsAfterTheCurrentDele)
{
    Script script = Listing(4);
    // Call runs the request while the server handles DELE 3, so the job must end before sending
    // DELE 2.
    script.Expect("DELE 3\r\n").Call([this] { m_cancellation.Request(); }).Send("+OK\r\n");
    script.Expect("QUIT\r\n").Send("+OK\r\n");
    CScriptedPop3Server server({script});
    CRecordingNoteReceiver notes;
    RunJob(server, notes, true);
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(server.Received().find("DELE 2"), std::string::npos);
    const auto entries = notes.Entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), Sent(5, 4, 2)), entries.end());
    // A job ended by cancellation finishes with the value -1 instead of 1.
    EXPECT_EQ(entries.back(), Sent(6, 0, -1));
}

TEST_F(CheckEngineTest, RefusedLoginIsShownAndTriedOnceMore)
{
    Script second = Listing(4);
    second.Expect("DELE 3\r\n").Send("+OK\r\n").Expect("DELE 2\r\n").Send("+OK\r\n").Expect("QUIT\r\n").Send("+OK\r\n");
    // One server takes two connections: the first refuses the login and the second serves the
    // whole check.
    CScriptedPop3Server server({RefusedLogin(), second});
    CRecordingNoteReceiver notes;
    RunJob(server, notes);
    EXPECT_EQ(server.Failures(), "");
    // A non-quiet check shows the server's refusal text once.
    EXPECT_EQ(notes.Messages(), (std::vector<std::string>{"-ERR [AUTH] Authentication failed."}));
    EXPECT_EQ(m_account->m_nMessageCount, 2u);
}

TEST_F(CheckEngineTest, LoginRefusedTwiceEndsTheCheckAndKeepsTheTotals)
{
    // Both modes send the same notes; quiet only suppresses the message shown to the user.
    for (const bool quiet : {false, true}) {
        CScriptedPop3Server server({RefusedLogin(), RefusedLogin()});
        CRecordingNoteReceiver notes;
        m_account->m_nMessageCount = 7;
        m_account->m_nMailboxSizeKB = 70;
        RunJob(server, notes, quiet);
        EXPECT_EQ(server.Failures(), "");
        EXPECT_EQ(server.Accepted(), 2);
        EXPECT_EQ(notes.Messages().size(), quiet ? 0u : 1u);
        EXPECT_EQ(notes.Entries(), (std::vector<Entry>{Sent(4, 1, 0, "Work"), Sent(4, 2, 0, "Work"), Sent(6, 0, 1)}));
        // Neither connection got as far as STAT, so the stored totals stay as they were.
        EXPECT_EQ(m_account->m_nMessageCount, 7u);
        EXPECT_EQ(m_account->m_nMailboxSizeKB, 70u);
    }
}

TEST(DeletionLogLine, PutsTheTextsInUnchangedAndMarksAnInvalidDate)
{
    CMessageText text;
    text.SetText("From: a;b\tc\r\nSubject: x; y\r\nTo: t@x\r\n");
    const CMailHeader header(0, 5000, text);
    // The tab inside From becomes a space while the semicolons stay. With no Date header the date
    // is "Invalid DateTime", and 5000 bytes give 4 KB.
    EXPECT_EQ(DeletionLogLine(header, "Rule; one"),
              "Delelted:  FROM: a;b c; \tSUBJECT: x; y; \tTO: t@x; \tDATE: Invalid DateTime; \tSIZE: 4 kb; \tRULE: "
              "Rule; one\n");
}

TEST(DeletionLogLine, ShowsTheFieldsDecodedInUtf8)
{
    // A raw 8-bit GB2312 To name read in the charset the message declares.
    CMessageText text;
    text.SetText("From: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <j@versand.example>\r\n"
                 "Subject: =?ISO-8859-1?Q?Gro=DFes_Gewinnspiel?=\r\n =?ISO-8859-1?Q?_f=FCr_Sie?=\r\n"
                 "To: \xCD\xF5 <w@x>\r\nContent-Type: text/plain; charset=GB2312\r\n");
    const CMailHeader header(0, 1024, text);
    // Encoded words are decoded, the folded subject is joined, the raw To name is read in the
    // declared GB2312 charset, and 1024 bytes give 1 KB.
    EXPECT_EQ(
        DeletionLogLine(header, "Müller"),
        "Delelted:  FROM: Jürgen Müller <j@versand.example>; \tSUBJECT: Großes Gewinnspiel für Sie; \tTO: 王 <w@x>; "
        "\tDATE: Invalid DateTime; \tSIZE: 1 kb; \tRULE: Müller\n");
    // A refusal line has the same fields plus SERVER with the server's reply.
    EXPECT_EQ(
        RefusalLogLine(header, "Müller", "-ERR locked"),
        "Refused:  FROM: Jürgen Müller <j@versand.example>; \tSUBJECT: Großes Gewinnspiel für Sie; \tTO: 王 <w@x>; "
        "\tDATE: Invalid DateTime; \tSIZE: 1 kb; \tRULE: Müller; \tSERVER: -ERR locked\n");
}

TEST(MemoryMessageList, KeepsTheFieldsAsAReaderSeesThem)
{
    CMessageText text;
    text.SetText(
        "From: =?UTF-8?Q?Ren=C3=A9?= <r@x>\r\nSubject: =?UTF-8?B?5LyY5oOg?=\r\nTo: =?UTF-8?Q?B=C3=BCro?= <o@x>\r\n");
    CMemoryMessageList list;
    // The row keeps the header's index (4) and the decoded UTF-8 texts.
    list.InsertRowAtTop(CMailHeader(4, 2048, text));
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].m_nIndex, 4);
    EXPECT_EQ(list.Rows()[0].m_strFrom, "René <r@x>");
    EXPECT_EQ(list.Rows()[0].m_strSubject, "优惠");
    EXPECT_EQ(list.Rows()[0].m_strTo, "Büro <o@x>");
}

namespace {

// How the server answers RETR: none means no RETR is expected at all, given means the whole
// message is returned, refused means -ERR.
enum class Download { none, given, refused };

struct BodyRow
{
    const char* name;
    bool filterList;
    const char* from;
    const char* subject;
    const char* body;
    Download download;
    const char* reason; // nullptr: the message stays
};

void PrintTo(const BodyRow& row, std::ostream* out)
{
    *out << row.name;
}

// One message, judged with the lists and three rules: "Body rule" (FROM
// contains "@shop" and BODY contains "discount"), "Subject rule" (SUBJECT
// contains "invoice") and "Letters" (FROM contains "@letters" and BODY does
// not contain "unsubscribe").
class LazyBodyTest : public CheckEngineTest, public ::testing::WithParamInterface<BodyRow>
{
protected:
    // The keyword "casino" is written to the filter list, but a row uses it only when it sets
    // filterList.
    void SetUp() override
    {
        CheckEngineTest::SetUp();
        WriteBytes(GetListPath(kFilterList, 5), "casino\r\n");
        CRuleList rules;
        AddRule(rules, "Body rule", [](CMessageRule& rule) {
            CRecordText::StoreZeroFilled(rule.m_szFrom, "@shop");
            rule.m_dwFromFlags |= COND_ENABLED;
            CRecordText::StoreZeroFilled(rule.m_szBody, "discount");
            rule.m_nBodyOp = OP_CONTAINS;
            rule.m_dwBodyFlags |= COND_ENABLED;
        });
        AddRule(rules, "Subject rule", [](CMessageRule& rule) {
            CRecordText::StoreZeroFilled(rule.m_szSubject, "invoice");
            rule.m_dwSubjectFlags |= COND_ENABLED;
        });
        AddRule(rules, "Letters", [](CMessageRule& rule) {
            CRecordText::StoreZeroFilled(rule.m_szFrom, "@letters");
            rule.m_dwFromFlags |= COND_ENABLED;
            CRecordText::StoreZeroFilled(rule.m_szBody, "unsubscribe");
            rule.m_nBodyOp = OP_NOTCONTAINS;
            rule.m_dwBodyFlags |= COND_ENABLED;
        });
        std::string error;
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
    }

    // Creates a rule for the fixture's account, names it, and lets edit set its conditions.
    template <class Edit>
    void AddRule(CRuleList& rules, const char* title, Edit edit)
    {
        auto rule = CMessageRule::CreateNew(*m_account);
        CRecordText::StoreZeroFilled(rule->m_szTitle, title);
        edit(*rule);
        rules.push_back(std::move(rule));
    }
};

} // namespace

TEST_P(LazyBodyTest, DownloadsAMessageOnlyWhenJudgingReadsItsBody)
{
    const BodyRow& row = GetParam();
    if (row.filterList)
        m_account->m_dwOptions |= ACCOUNT_USE_FILTERLIST;
    const std::string header = std::string("From: ") + row.from + "\r\nTo: joe@example.com\r\nSubject: " + row.subject +
                               "\r\nDate: Tue, 15 Nov 1994 08:12:31 -0500\r\n";
    // The script is strict, so an unexpected RETR shows up in Failures; that is how each row
    // proves the body was or was not downloaded.
    Script script = CScriptedPop3Server::MailboxLogin()
                        .Expect("NOOP\r\n")
                        .Send("+OK\r\n")
                        .Expect("STAT\r\n")
                        .Send("+OK 1 600\r\n")
                        .Expect("STAT\r\n")
                        .Send("+OK 1 600\r\n")
                        .Expect("LIST\r\n")
                        .Send("+OK\r\n1 600\r\n.\r\n")
                        .Expect("TOP 1 0\r\n")
                        .Send("+OK\r\n" + header + "\r\n.\r\n");
    if (row.download == Download::given)
        script.Expect("RETR 1\r\n").Send("+OK\r\n" + header + "\r\n" + row.body + "\r\n.\r\n");
    if (row.download == Download::refused)
        script.Expect("RETR 1\r\n").Send("-ERR no such message\r\n");
    if (row.reason != nullptr)
        script.Expect("DELE 1\r\n").Send("+OK\r\n");
    script.Expect("QUIT\r\n").Send("+OK\r\n");
    CScriptedPop3Server server({script});
    CRecordingNoteReceiver notes;
    RunJob(server, notes, true);
    EXPECT_EQ(server.Failures(), "");

    std::vector<std::string> logged;
    for (const auto& entry : notes.Entries()) {
        if (entry.note.m_nKind == PN_LOG_TEXT)
            logged.push_back(entry.note.m_strText.value_or(""));
    }
    // Judged with the whole message at hand from the start, the verdict is
    // the same.
    CMessageText headerText;
    headerText.SetText(header);
    CMailHeader whole(0, 600, headerText);
    if (row.download == Download::given)
        whole.m_text.SetText(header + "\r\n" + row.body);
    // The same account, lists and rules as the job used, so a disagreement points at the lazy
    // download, not at the setup.
    CFilterContext context(*m_account, GetToday());
    context.LoadLists();
    std::string error;
    ASSERT_TRUE(context.LoadRules(error)) << error;
    const CMessageVerdict verdict = EvaluateMessage(context, whole);
    EXPECT_EQ(verdict.m_bDelete, row.reason != nullptr);
    EXPECT_EQ(verdict.m_strReason, row.reason == nullptr ? "" : row.reason);
    if (row.reason == nullptr) {
        EXPECT_TRUE(logged.empty());
        return;
    }
    ASSERT_EQ(logged.size(), 1u);
    // 600 bytes truncate to 0 KB.
    EXPECT_EQ(logged[0], LogLine({row.from, row.subject, 600}, 0, row.reason));
}

// "KeywordListReadsEveryBody" downloads even though nothing matches: a filter-list keyword may be
// in any body. "BodyRuleWhoseHeaderFails" never downloads, because FROM lacks "@shop".
// "BodyReadOnceForListAndRule" reads one body for both checks; the body lacks "casino", so "Body
// rule" decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, LazyBodyTest,
    ::testing::Values(
        BodyRow{"WhiteListed", true, "friend@junk.example", "casino night", "", Download::none, nullptr},
        BodyRow{"BlackListed", true, "deals@junk.example", "hello", "", Download::none, "Black Listed"},
        BodyRow{"SubjectKeyword", true, "a@b.example", "Casino bonus", "", Download::none, "Filtered List"},
        BodyRow{"BodyKeyword", true, "a@b.example", "Weekly", "a casino inside", Download::given, "Filtered List"},
        BodyRow{"KeywordListReadsEveryBody", true, "a@b.example", "Weekly", "nothing here", Download::given, nullptr},
        BodyRow{"RuleWithoutBody", false, "x@y.example", "Your invoice", "", Download::none, "Subject rule"},
        BodyRow{"BodyRuleWhoseHeaderFails", false, "x@y.example", "Hi", "", Download::none, nullptr},
        BodyRow{"BodyRuleWhoseHeaderHolds", false, "sales@shop.example", "Hi", "big discount", Download::given,
                "Body rule"},
        BodyRow{"BodyReadOnceForListAndRule", true, "sales@shop.example", "Hi", "big discount", Download::given,
                "Body rule"},
        // An empty body satisfies no BODY condition, not even "Does not contain".
        BodyRow{"FailedDownloadIsAnEmptyBody", false, "news@letters.example", "Weekly", "", Download::refused, nullptr},
        BodyRow{"DownloadedBodyWithoutTheText", false, "news@letters.example", "Weekly", "no link here",
                Download::given, "Letters"}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts logged by a check, in order.
std::vector<std::string> LoggedTexts(CRecordingNoteReceiver& notes)
{
    // Log notes without text are skipped.
    std::vector<std::string> texts;
    for (const auto& entry : notes.Entries()) {
        if (entry.note.m_nKind == PN_LOG_TEXT && entry.note.m_strText)
            texts.push_back(*entry.note.m_strText);
    }
    return texts;
}

TEST_F(CheckEngineTest, RefusedDeletionIsLoggedAsRefusedAndItsMessageStays)
{
    Script script = Listing(4);
    // The refused DELE 3 ends neither the deletions nor the session; DELE 2 still follows, and
    // QUIT is sent.
    script.Expect("DELE 3\r\n").Send("-ERR [IN-USE] locked\r\n").Expect("DELE 2\r\n").Send("+OK\r\n");
    CScriptedPop3Server server({script});
    CRecordingNoteReceiver notes;
    RunJob(server, notes);

    EXPECT_EQ(server.Failures(), "");
    EXPECT_NE(server.Received().find("QUIT\r\n"), std::string::npos);
    const std::string refused =
        "Refused:  FROM: friend@home.example; \tSUBJECT: Win a prize now; \tTO: joe@example.com; "
        "\tDATE: 11/15/1994 08:12 AM; \tSIZE: 2 kb; \tRULE: Prizes; \tSERVER: -ERR [IN-USE] locked\n";
    const std::vector<std::string> logged = LoggedTexts(notes);
    // The texts are, in order: the two deletion lines, the refusal line, then the failure line.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[2], refused);
    EXPECT_EQ(logged[3], "Message check for 'Work' failed: The server refused to delete 1 message(s).\n");
    EXPECT_EQ(notes.Failures(),
              std::vector<std::string>{"Message check for 'Work' failed: The server refused to delete 1 message(s)."});
    // The refused message stays in the totals and in the list.
    EXPECT_EQ(m_account->m_nMessageCount, 3u);
    EXPECT_EQ(m_account->m_nMailboxSizeKB, 5u);
    // Message 3 (index 2) stays listed, between messages 4 and 1.
    EXPECT_EQ(ListedIndexes(), (std::vector<int>{3, 2, 0}));
}

TEST_F(CheckEngineTest, BodyCutOffWhileJudgingDeletesNothingAndKeepsTheTotals)
{
    // A rule on the body makes judging download message 1; the server stops
    // in the middle of it.
    CRuleList rules;
    auto rule = CMessageRule::CreateNew(*m_account);
    CRecordText::StoreZeroFilled(rule->m_szTitle, "Pills");
    CRecordText::StoreZeroFilled(rule->m_szBody, "pills");
    rule->m_dwBodyFlags |= COND_ENABLED;
    rules.push_back(std::move(rule));
    std::string error;
    ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
    // Without the white list, message 1 is listed by neither list, so the body rule must download
    // it.
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST;
    m_account->m_nMessageCount = 9;
    Script script = Listing(4);
    // Close drops the connection partway through the body.
    script.Expect("RETR 1\r\n").Send("+OK\r\n" + HeaderOf(kMessages[0]) + "\r\ncheap ").Close();
    CScriptedPop3Server server({script});
    CRecordingNoteReceiver notes;
    RunJob(server, notes);

    EXPECT_EQ(server.Received().find("DELE"), std::string::npos);
    EXPECT_EQ(server.Received().find("QUIT"), std::string::npos);
    EXPECT_EQ(notes.Failures(),
              std::vector<std::string>{"Message check for 'Work' failed: The server closed the connection."});
    // Nothing was selected before the break, so no deletion line needs undoing.
    EXPECT_EQ(LoggedTexts(notes), std::vector<std::string>{"Message check for 'Work' failed: The server closed the "
                                                           "connection.\n"});
    // A broken check keeps the stored totals from before (the preset 9).
    EXPECT_EQ(m_account->m_nMessageCount, 9u);
}

TEST_F(CheckEngineTest, DryRunKeepsTheServersTotals)
{
    CScriptedPop3Server server({Listing(4).Expect("QUIT\r\n").Send("+OK\r\n")});
    CRecordingNoteReceiver notes;
    // In a dry run nothing is deleted: the script holds no DELE, and both stats notes repeat the
    // server's 4 messages and 6 KB.
    RunJob(server, notes, false, true);
    EXPECT_EQ(server.Failures(), "");
    EXPECT_EQ(LoggedTexts(notes).size(), 2u);
    // The fill reports what the server holds: four messages, 6 KB.
    std::vector<Entry> stats;
    for (const auto& entry : notes.Entries()) {
        if (entry.note.m_nKind == PN_MAILBOX_STATS)
            stats.push_back(entry);
    }
    EXPECT_EQ(stats, (std::vector<Entry>{Sent(2, 4, 6), Sent(2, 4, 6)}));
    // All four messages stay in the list, because none was deleted.
    EXPECT_EQ(m_list.Rows().size(), 4u);
}
