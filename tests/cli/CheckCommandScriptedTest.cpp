// zolvane-check, the real program, against a scripted POP3 server on
// 127.0.0.1 that misbehaves on purpose: what must be deleted, logged,
// stored, printed and returned when a check is cancelled, runs dry, or meets
// a server that lies, stalls, cuts off or sends what nobody asked for.

#include "mail/Pop3Reasons.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/MessageRule.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/CheckCommandHome.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Script = CScriptedPop3Server::Script;
using Outcome = CCheckCommandHome::Outcome;

constexpr std::uint32_t kMessageOctets = 2048;

struct Mail
{
    std::string from;
    std::string subject;
};

// The rule "Prizes" selects a subject with "prize" in it: message 2 here.
const std::vector<Mail> kThree = {
    {"Boss <boss@work.example>", "Quarterly report"},
    {"Lucky <win@prizes.example>", "Win a prize now"},
    {"Anna <anna@home.example>", "Lunch on Friday"},
};

std::string HeaderOf(const Mail& mail)
{
    return "From: " + mail.from + "\r\nTo: joe@example.com\r\nSubject: " + mail.subject +
           "\r\nDate: Tue, 15 Nov 1994 08:12:31 -0500\r\n";
}

std::string TopReply(const Mail& mail)
{
    return "+OK\r\n" + HeaderOf(mail) + "\r\n.\r\n";
}

std::string StatReply(std::size_t count)
{
    return "+OK " + std::to_string(count) + " " + std::to_string(count * kMessageOctets) + "\r\n";
}

std::string ListReply(std::size_t count)
{
    std::string listing = "+OK\r\n";
    for (std::size_t i = 1; i <= count; ++i)
        listing += std::to_string(i) + " " + std::to_string(kMessageOctets) + "\r\n";
    return listing + ".\r\n";
}

// Greeting, USER, PASS and the NOOP of the connection.
Script Login()
{
    return CScriptedPop3Server::MailboxLogin().Expect("NOOP\r\n").Send("+OK\r\n");
}

// Login, the two STATs (of the connection and of the listing) and LIST.
Script Listed(std::size_t count)
{
    return Login()
        .Expect("STAT\r\n")
        .Send(StatReply(count))
        .Expect("STAT\r\n")
        .Send(StatReply(count))
        .Expect("LIST\r\n")
        .Send(ListReply(count));
}

// A mailbox of mails whose headers are all fetched.
Script Fetched(const std::vector<Mail>& mails)
{
    Script script = Listed(mails.size());
    for (std::size_t i = 0; i < mails.size(); ++i)
        script.Expect("TOP " + std::to_string(i + 1) + " 0\r\n").Send(TopReply(mails[i]));
    return script;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class CheckCommandScripted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_program.emplace(ZOLVANE_CHECK_PATH, "zolvane-check-scripted");
        ASSERT_TRUE(m_program->IsReady());
    }

    void TearDown() override { m_program.reset(); }

    // Accounts numbered from 1, each with the rule "Prizes", all on port.
    void WriteAccounts(std::uint16_t port, const std::vector<std::string>& titles = {"Work"})
    {
        CAccountList accounts;
        CRuleList rules;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            auto account = CAccount::CreateNew(static_cast<std::uint32_t>(i + 1));
            CRecordText::StoreZeroFilled(account->m_szTitle, titles[i].c_str());
            CRecordText::StoreZeroFilled(account->m_szServer, "127.0.0.1");
            CRecordText::StoreZeroFilled(account->m_szLogin, "joe");
            CRecordText::StoreZeroFilled(account->m_szPassword, "secret");
            account->m_nPort = port;
            account->m_dwOptions = ACCOUNT_USE_RULES;
            auto rule = CMessageRule::CreateNew(*account);
            CRecordText::StoreZeroFilled(rule->m_szTitle, "Prizes");
            CRecordText::StoreZeroFilled(rule->m_szSubject, "prize");
            rule->m_dwSubjectFlags |= COND_ENABLED;
            rules.push_back(std::move(rule));
            accounts.push_back(std::move(account));
        }
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
    }

    CAccountList StoredAccounts()
    {
        CAccountList accounts;
        std::string error;
        EXPECT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
        return accounts;
    }

    std::string Log() const { return CCheckCommandHome::Read(m_program->GetFolder() + "/Logs/00000000.log"); }

    std::optional<CCheckCommandHome> m_program;
};

} // namespace

// ---------------------------------------------------------------------------
// Cancelling and dry runs.

TEST_F(CheckCommandScripted, InterruptDuringDeletionStoresTheCancellationAndStillRunsTheQueuedCheck)
{
    // 30 messages, 25 of them prizes; the interrupt comes while the server
    // answers the third DELE.
    std::vector<Mail> mails;
    for (int i = 1; i <= 30; ++i)
        mails.push_back(i <= 25 ? Mail{"Lucky <win@prizes.example>", "Your prize " + std::to_string(i)}
                                : Mail{"Anna <anna@home.example>", "Note " + std::to_string(i)});
    std::atomic<pid_t> child{-1};
    Script work = Fetched(mails)
                      .Expect("DELE 25\r\n")
                      .Send("+OK\r\n")
                      .Expect("DELE 24\r\n")
                      .Send("+OK\r\n")
                      .Expect("DELE 23\r\n")
                      .Call([&child] { kill(child.load(), SIGINT); })
                      .Pause(200)
                      .Send("+OK\r\n");
    // The queued check runs with the cancel in force: one header, then QUIT.
    Script home = Listed(2).Expect("TOP 1 0\r\n").Send(TopReply(kThree[0]));
    CScriptedPop3Server server({work, home});
    WriteAccounts(server.Port(), {"Work", "Home"});

    child = m_program->Start({});
    ASSERT_GT(child.load(), 0);
    const Outcome outcome = m_program->Wait(child);
    server.Finish();

    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_EQ(Count(server.Received(0), "DELE "), 3u);
    EXPECT_NE(server.Received(0).find("QUIT\r\n"), std::string::npos);
    const std::string log = Log();
    // The one totals line is the listing's; the fill after the cancel logs
    // none (its "Cancelled!!" is a status text only).
    EXPECT_EQ(Count(log, "Mailbox has "), 2u) << log;
    EXPECT_EQ(Count(log, "Mailbox has 30 messages using 60 KB\r\n"), 1u) << log;
    EXPECT_EQ(Count(log, "Mailbox has 2 messages using 4 KB\r\n"), 1u) << log;
    EXPECT_NE(log.find("Message check for 'Work' was cancelled \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Message check for 'Home' was cancelled \r\n"), std::string::npos) << log;
    const CAccountList accounts = StoredAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    for (const auto& account : accounts) {
        EXPECT_EQ(account->m_nMessageCount, 0u) << account->m_szTitle;
        EXPECT_EQ(account->m_nMailboxSizeKB, 1u) << account->m_szTitle;
    }
}

TEST_F(CheckCommandScripted, DryRunOfAMailboxItWouldEmptyClosesWithTheServersTotals)
{
    const std::vector<Mail> prizes = {{"A <a@prizes.example>", "prize one"}, {"B <b@prizes.example>", "prize two"}};
    CScriptedPop3Server server({Fetched(prizes)});
    WriteAccounts(server.Port());
    const Outcome outcome = m_program->Run({"--dry-run"});
    server.Finish();

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Count(server.Received(), "DELE "), 0u);
    EXPECT_EQ(Count(outcome.out, "Would delete: "), 2u) << outcome.out;
    EXPECT_EQ(outcome.out.find("No mails waiting"), std::string::npos) << outcome.out;
    EXPECT_EQ(Count(outcome.out, "Mailbox has 2 messages using 4 KB\n"), 2u) << outcome.out;
}

TEST_F(CheckCommandScripted, InterruptEndsAWaitOnATricklingServerAtOnce)
{
    // The server answers TOP one byte every 1.5 s, which never trips the
    // idle limit; an interrupt must not wait for it.
    std::atomic<pid_t> child{-1};
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> interrupted{0};
    Script script = Listed(3)
                        .Expect("TOP 1 0\r\n")
                        .Call([&child, &interrupted] {
                            interrupted = Clock::now().time_since_epoch().count();
                            kill(child.load(), SIGINT);
                        })
                        .Trickle(TopReply(kThree[0]), 1500);
    CScriptedPop3Server server({script});
    WriteAccounts(server.Port());
    child = m_program->Start({});
    ASSERT_GT(child.load(), 0);
    const Outcome outcome = m_program->Wait(child);
    const auto waited = Clock::now() - Clock::time_point(Clock::duration(interrupted.load()));
    server.Finish();

    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_EQ(server.Received().find("QUIT"), std::string::npos);
    EXPECT_NE(Log().find("Message check for 'Work' was cancelled \r\n"), std::string::npos) << Log();
}

// ---------------------------------------------------------------------------
// Hostile servers: each row is a server that misbehaves in one way, and what
// must and must not follow. Message 2 of three is the one the rule selects.

namespace {

struct HostileCase
{
    const char* name;
    std::function<Script()> script;
    int status;              // zolvane-check's exit status
    std::size_t deles;       // DELE commands the server must see
    std::string errHas;      // on standard error
    std::string logHas;      // in the log file
    std::string logLacks;    // never in the log file nor on standard output
    long peakKB = 64 * 1024; // the program's peak memory stays below this
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c)
{
    return os << c.name;
}

const std::string kFailed = "Message check for 'Work' failed: ";
const std::string kNoMails = "No mails waiting";
const std::string kNotDeleted = "Not deleted: the session broke off before QUIT, so the 1 message(s) logged above "
                                "stay on the server\r\n";

// A STAT that claims count messages, a LIST of three, and the check of
// those three.
Script ClaimedThree(const std::string& count)
{
    const std::string stat = "+OK " + count + " 6144\r\n";
    Script script =
        Login().Expect("STAT\r\n").Send(stat).Expect("STAT\r\n").Send(stat).Expect("LIST\r\n").Send(ListReply(3));
    for (std::size_t i = 0; i < kThree.size(); ++i)
        script.Expect("TOP " + std::to_string(i + 1) + " 0\r\n").Send(TopReply(kThree[i]));
    return script.Expect("DELE 2\r\n").Send("+OK\r\n");
}

// Everything up to the DELE of message 2, answered as given.
Script UpToDele()
{
    return Fetched(kThree).Expect("DELE 2\r\n");
}

const std::vector<HostileCase> kHostileCases = {
    {"StatRefused",
     [] { return Login().Expect("STAT\r\n").Send("-ERR busy\r\n").Expect("STAT\r\n").Send("-ERR busy\r\n"); }, 1, 0,
     kFailed + "-ERR busy", kFailed + "-ERR busy\r\n", kNoMails},
    {"StatWithoutNumbers", [] { return Login().Expect("STAT\r\n").Send("+OK\r\n").Expect("STAT\r\n").Send("+OK\r\n"); },
     1, 0, kFailed, "", kNoMails},
    {"EveryCommandRefused",
     [] {
         return CScriptedPop3Server::MailboxLogin()
             .Expect("NOOP\r\n")
             .Send("-ERR no\r\n")
             .Expect("STAT\r\n")
             .Send("-ERR no\r\n")
             .Expect("STAT\r\n")
             .Send("-ERR no\r\n");
     },
     1, 0, kFailed + "-ERR no", "", kNoMails},
    {"ClosedDuringStat", [] { return Login().Expect("STAT\r\n").Send(StatReply(3)).Expect("STAT\r\n").Close(); }, 1, 0,
     kFailed, "", kNoMails},
    {"ClosedDuringList",
     [] {
         return Login()
             .Expect("STAT\r\n")
             .Send(StatReply(3))
             .Expect("STAT\r\n")
             .Send(StatReply(3))
             .Expect("LIST\r\n")
             .Send("+OK\r\n1 2048\r\n")
             .Close();
     },
     1, 0, kFailed, "", "Delelted:"},
    {"ClosedDuringTop",
     [] { return Listed(3).Expect("TOP 1 0\r\n").Send(TopReply(kThree[0])).Expect("TOP 2 0\r\n").Close(); }, 1, 0,
     kFailed, "", "Delelted:"},
    {"ClosedDuringDele", [] { return UpToDele().Close(); }, 1, 1, kFailed, kNotDeleted, "Deleted 1 message(s)"},
    {"DeleRefused", [] { return UpToDele().Send("-ERR message is locked\r\n"); }, 1, 1, kFailed,
     "Refused:  FROM: Lucky <win@prizes.example>; \tSUBJECT: Win a prize now", ""},
    {"QuitUnanswered", [] { return UpToDele().Send("+OK\r\n").Expect("QUIT\r\n").Close(); }, 1, 1, kFailed,
     "Not confirmed: the server did not answer QUIT, so the 1 message(s) logged above may still be on the server\r\n",
     ""},
    // A TOP reply that comes after the idle limit must not be taken for the
    // next message's: the second header would then be judged as the third.
    {"TopReplyAfterTheIdleLimit",
     [] {
         return Listed(3)
             .Expect("TOP 1 0\r\n")
             .Send(TopReply(kThree[0]))
             .Expect("TOP 2 0\r\n")
             .Pause(2600)
             .Send(TopReply(kThree[1]));
     },
     1, 0, kFailed, "", "Delelted:"},
    {"ReplyOneAhead", [] { return Listed(3).Expect("TOP 1 0\r\n").Send(TopReply(kThree[0]) + TopReply(kThree[1])); }, 1,
     0, kFailed, "", "Delelted:"},
    {"SilentInTheMiddleOfAReply",
     [] { return Listed(3).Expect("TOP 1 0\r\n").Send("+OK\r\nFrom: Lucky <win@prizes.example>\r\n").Pause(2600); }, 1,
     0, kFailed, "", "Delelted:"},
    {"CutOffGreeting", [] { return Script().Send("+OK hostile").Close(); }, 1, 0, "closed the connection", "",
     "+OK hostile"},
    // A header field holding a line break and an escape sequence: the log
    // gets one deletion line, and no forged one.
    {"ForgedLogLineInASubject",
     [] {
         const Mail forged{"Lucky <win@prizes.example>", "Win a prize\nDelelted:  FROM: boss\x1b[2J"};
         return Fetched({kThree[0], forged, kThree[2]}).Expect("DELE 2\r\n").Send("+OK\r\n");
     },
     0, 1, "",
     "Win a prize\xEF\xBF\xBD"
     "Delelted:  FROM: boss\xEF\xBF\xBD[2J",
     "\nDelelted:  FROM: boss"},
    // A count is a claim: the messages are those the listing lists.
    {"StatClaimsFourBillionMessages", [] { return ClaimedThree("4294967295"); }, 0, 1, "",
     "Mailbox has 3 messages using 6 KB\r\n", "", 32 * 1024},
    {"StatClaimsMoreThanTheListing", [] { return ClaimedThree("100000"); }, 0, 1, "",
     "Mailbox has 3 messages using 6 KB\r\n", "Mailbox has 100000"},
    {"HugeGreetingWithoutLineEnd", [] { return Script().Send("+OK ").Flood(200u << 20, std::string(64, 'x')); }, 1, 0,
     CPop3Reasons::kTooLong, "", std::string(64, 'x')},
    {"TopReplyWithoutItsClosingDot",
     [] { return Listed(3).Expect("TOP 1 0\r\n").Send("+OK\r\n" + HeaderOf(kThree[0])).Flood(2048u << 20); }, 1, 0,
     kFailed, "", "Delelted:"},
};

class CheckCommandHostile : public CheckCommandScripted, public ::testing::WithParamInterface<HostileCase>
{
};

} // namespace

TEST_P(CheckCommandHostile, NeverDeletesUnjudgedAndNeverReportsFailureAsSuccess)
{
    const HostileCase& c = GetParam();
    CScriptedPop3Server server({c.script()});
    WriteAccounts(server.Port());
    const Outcome outcome = m_program->Run({});
    server.Finish();

    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    const std::string received = server.Received();
    EXPECT_EQ(Count(received, "DELE "), c.deles) << received.substr(0, 2000);
    if (c.deles == 0) {
        EXPECT_EQ(Count(Log(), "Delelted:"), 0u) << Log();
    }
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err.substr(0, 2000);
    EXPECT_LT(outcome.err.size(), 4096u);
    const std::string log = Log();
    EXPECT_NE(log.find(c.logHas), std::string::npos) << log.substr(0, 4000);
    if (!c.logLacks.empty()) {
        EXPECT_EQ(log.find(c.logLacks), std::string::npos) << log.substr(0, 4000);
        EXPECT_EQ(outcome.out.find(c.logLacks), std::string::npos) << outcome.out.substr(0, 4000);
        EXPECT_EQ(outcome.err.find(c.logLacks), std::string::npos) << outcome.err.substr(0, 2000);
    }
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
    EXPECT_LT(outcome.peakKB, c.peakKB);
}

INSTANTIATE_TEST_SUITE_P(Rows, CheckCommandHostile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });
