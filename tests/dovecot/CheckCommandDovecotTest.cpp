// zolvane-check, the real program, against the private Dovecot: a program
// folder written as the desktop program writes it, a seeded mailbox, and
// the results seen on the server, in the log file and in the databases.

#include "filter/AddressLists.h"
#include "mail/Mailbox.h"
#include "platform/InstanceLock.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/MessageRule.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/CheckCommandHome.h"
#include "tests/dovecot/PrivateDovecot.h"
#include "tests/support/LatencyRelay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// The one account that is written; the list files are named by this id through GetListPath, and
// the wrong-password test passes it as text to --account.
constexpr std::uint32_t kAccountId = 3;
// The account title; the "Connected to 'Office'", "Disconnected from 'Office'" and "cancelled" log
// lines the tests look for all carry it.
constexpr const char* kTitle = "Office";

// One seeded message; MessageText and DeletionLine both read these fields, so a change here
// changes both the mail and the log line expected for it.
struct Mail
{
    std::string from;
    std::string subject;
    std::string body;
};

// 1, 4 and 6 stay; 2 is black-listed, 3 matches the rule "Lottery", 5 has a
// filtered keyword in its body; 7 would match the rule but is white-listed.
const std::vector<Mail> kMails = {
    {"Anna Berg <anna@work.example>", "Budget review", "Please see the figures."},
    {"Promo <deals@spam.example>", "Cheap watches", "Buy now."},
    {"Lucky <win@prizes.example>", "You are a lottery winner", "Claim today."},
    {"Bruno Costa <bruno@work.example>", "Lunch on Friday", "Twelve o'clock?"},
    {"News <news@letters.example>", "Weekly letter", "Big casino bonus inside."},
    {"Carla Dahl <carla@home.example>", "Photos", "From the weekend."},
    {"Friend <pal@prizes.example>", "Our lottery syndicate", "Numbers attached."},
};

std::string MessageText(const Mail& mail, int day)
{
    return "From: " + mail.from + "\nTo: office@example.com\nSubject: " + mail.subject + "\nDate: Tue, " +
           std::to_string(day) + " Nov 2026 09:30:00 +0100\nMessage-ID: <" + std::to_string(day) + "@example.com>\n\n" +
           mail.body + "\n";
}

using Outcome = CCheckCommandHome::Outcome;
// A pointer to the static reader, so the tests can call Read(path) on its own.
constexpr auto Read = &CCheckCommandHome::Read;

// Each test gets a fresh temporary program folder holding one account, one rule and three
// one-entry lists, checked against the private Dovecot; each test seeds the mailbox itself when it
// needs mail.
class CheckCommandTest : public ::testing::Test
{
protected:
    // The order matters: the account needs the Dovecot user, password and port, the databases are
    // written into the folder that the home object has just made the program folder, and the rule
    // is bound to the account that WriteAccount saved.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_dovecot.LoadFromEnvironment(error)) << error;
        m_program.emplace(ZOLVANE_CHECK_PATH, "zolvane-check");
        ASSERT_TRUE(m_program->IsReady());
        m_home = m_program->GetFolder();
        WriteAccount(m_dovecot.Password());
        WriteRulesAndLists();
    }

    // Dropping the home removes the temporary folder and clears the program folder before the next
    // test.
    void TearDown() override { m_program.reset(); }

    // Mails 1 to 7 of kMails in order, then extra bulk messages whose bodies are extraSize 'x'
    // characters, all dated day 20; Seed(400, 60000) adds 400 messages of about 60 KB each.
    void Seed(std::size_t extra = 0, std::size_t extraSize = 0)
    {
        std::vector<std::string> messages;
        for (std::size_t i = 0; i < kMails.size(); ++i)
            messages.push_back(MessageText(kMails[i], static_cast<int>(i + 1)));
        for (std::size_t i = 0; i < extra; ++i)
            messages.push_back(MessageText(
                {"Bulk <bulk@work.example>", "Archive part " + std::to_string(i), std::string(extraSize, 'x')}, 20));
        std::string error;
        ASSERT_TRUE(m_dovecot.Seed(messages, error)) << error;
    }

    // Saves a list holding only this account; tests call it again with a wrong password or an
    // unknown server to change just that field.
    void WriteAccount(const std::string& password, const std::string& server = "127.0.0.1")
    {
        auto account = CAccount::CreateNew(kAccountId);
        CRecordText::StoreZeroFilled(account->m_szTitle, kTitle);
        CRecordText::StoreZeroFilled(account->m_szServer, server);
        CRecordText::StoreZeroFilled(account->m_szLogin, m_dovecot.User());
        CRecordText::StoreZeroFilled(account->m_szPassword, password);
        account->m_nPort = static_cast<std::uint32_t>(m_dovecot.Port());
        // All four checks are on; each expected deletion reason depends on one of them.
        account->m_dwOptions =
            ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
        CAccountList accounts;
        accounts.push_back(std::move(account));
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
    }

    // The account is loaded back from the database so that the rule is made for the saved account.
    void WriteRulesAndLists()
    {
        CAccountList accounts;
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
        CRuleList rules;
        auto rule = CMessageRule::CreateNew(*accounts[0]);
        CRecordText::StoreZeroFilled(rule->m_szTitle, "Lottery");
        CRecordText::StoreZeroFilled(rule->m_szSubject, "lottery");
        // Turns the subject condition on, keeping whatever other flag bits CreateNew set; message
        // 3 ("You are a lottery winner") matches, and so would message 7.
        rule->m_dwSubjectFlags |= COND_ENABLED;
        rules.push_back(std::move(rule));
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
        // One entry per line ending in CR LF, written in binary so nothing is translated.
        // "spam.example" catches mail 2, "pal@prizes" keeps mail 7 despite the rule, and "casino"
        // catches the body of mail 5.
        std::ofstream(GetListPath(kBlackList, kAccountId), std::ios::binary) << "spam.example\r\n";
        std::ofstream(GetListPath(kWhiteList, kAccountId), std::ios::binary) << "pal@prizes\r\n";
        std::ofstream(GetListPath(kFilterList, kAccountId), std::ios::binary) << "casino\r\n";
    }

    // Starts the program; the caller waits for it with Wait.
    pid_t Start(const std::vector<std::string>& arguments, bool inOwnNetwork = false)
    {
        return m_program->Start(arguments, inOwnNetwork);
    }

    Outcome Wait(pid_t child) { return m_program->Wait(child); }

    // Start followed by Wait, for tests that do not need to act while the program runs.
    Outcome Run(const std::vector<std::string>& arguments = {}, bool inOwnNetwork = false)
    {
        return m_program->Run(arguments, inOwnNetwork);
    }

    // Opens a separate POP3 session after the check and returns the subjects in server order; a
    // failed connection comes back as a single entry, so the comparison fails and shows the
    // reason.
    std::vector<std::string> SubjectsOnServer()
    {
        CMailbox mailbox;
        mailbox.SetServer("127.0.0.1", m_dovecot.User(), m_dovecot.Password(), m_dovecot.Port(), nullptr, nullptr);
        std::vector<std::string> subjects;
        if (!mailbox.Connect())
            return {"cannot connect: " + mailbox.GetError()};
        mailbox.FetchAllHeaders(-1);
        for (const auto& header : mailbox.GetHeaders())
            subjects.push_back(header->m_strSubject);
        return subjects;
    }

    // The program's log; tests that expect nothing logged check that this file does not exist.
    std::string LogPath() const { return m_home + "/Logs/00000000.log"; }

    // The expected log line, built with the same day that MessageText used: day 3 gives "DATE:
    // 11/03/2026 09:30 AM", and days below 10 get the leading zero. reason is a rule title or a
    // list name, and these small mails show "SIZE: 0 kb".
    static std::string DeletionLine(const Mail& mail, int day, const std::string& reason)
    {
        return "Delelted:  FROM: " + mail.from + "; \tSUBJECT: " + mail.subject +
               "; \tTO: office@example.com; \tDATE: 11/" + (day < 10 ? "0" : "") + std::to_string(day) +
               "/2026 09:30 AM; \tSIZE: 0 kb; \tRULE: " + reason;
    }

    CPrivateDovecot m_dovecot;
    // Optional, so that it is built in SetUp once Dovecot has loaded and is destroyed in TearDown.
    std::optional<CCheckCommandHome> m_program;
    std::string m_home;
};

// Non-overlapping occurrences, since the search resumes after each match: Count("aaaa", "aa") is
// 2.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST_F(CheckCommandTest, DeletesExactlyTheSelectedMessagesAndLogsEach)
{
    Seed();
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Mails 1, 4, 6 and 7 stay, in order; 7 survives because the white list wins over the rule.
    EXPECT_EQ(SubjectsOnServer(),
              (std::vector<std::string>{"Budget review", "Lunch on Friday", "Photos", "Our lottery syndicate"}));
    const std::string log = Read(LogPath());
    // The three lines must be adjacent and in POP3 order, each ending in CR LF.
    const std::string expected = DeletionLine(kMails[1], 2, "Black Listed") + "\r\n" +
                                 DeletionLine(kMails[2], 3, "Lottery") + "\r\n" +
                                 DeletionLine(kMails[4], 5, "Filtered List") + "\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Delelted:"), 3u);
    // rfind from position 0 checks that the log begins with CR LF followed by the connect line.
    EXPECT_EQ(log.rfind("\r\nConnected to 'Office' at ", 0), 0u) << log;
    EXPECT_NE(log.find("Mailbox has 7 messages using 1 KB\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Deleted 3 message(s)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected from 'Office' at "), std::string::npos) << log;
    // What is logged is also shown, with plain line feeds.
    EXPECT_NE(outcome.out.find(DeletionLine(kMails[2], 3, "Lottery") + "\n"), std::string::npos) << outcome.out;

    CAccountList accounts;
    std::string error;
    ASSERT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
    ASSERT_EQ(accounts.size(), 1u);
    // The saved account now counts the 4 messages left and has a valid last-connected time.
    EXPECT_EQ(accounts[0]->m_nMessageCount, 4u);
    EXPECT_TRUE(accounts[0]->GetLastConnected().IsValid());
}

TEST_F(CheckCommandTest, DryRunJudgesButDeletesAndWritesNothing)
{
    Seed();
    // The account database is compared byte for byte, so a dry run must not store even the count
    // or the connection time.
    const std::string accountsBefore = Read(m_home + "/Data/00000000.dbs");
    const Outcome outcome = Run({"--dry-run"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(SubjectsOnServer().size(), kMails.size());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(Read(m_home + "/Data/00000000.dbs"), accountsBefore);
    EXPECT_EQ(Count(outcome.out, "Would delete:  "), 3u) << outcome.out;
    // Three spaces before FROM: the two after the lead word, plus the one in the pattern counted
    // above.
    EXPECT_NE(outcome.out.find("Would delete:   FROM: Lucky <win@prizes.example>; \tSUBJECT: You are a lottery winner"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(Count(outcome.out, "Delelted:"), 0u);
}

TEST_F(CheckCommandTest, WrongPasswordShowsTheServersReplyAndExitsWithOne)
{
    Seed();
    // Overwrites the saved account after seeding; the server is unchanged.
    WriteAccount("not the password");
    const Outcome outcome = Run({"--account", std::to_string(kAccountId)});
    EXPECT_EQ(outcome.status, 1);
    // Shown once, as the desktop program's message box; the second attempt
    // fails as well and ends the check.
    EXPECT_EQ(Count(outcome.err, "-ERR [AUTH]"), 1u) << outcome.err;
    EXPECT_EQ(SubjectsOnServer().size(), kMails.size());
}

TEST_F(CheckCommandTest, UnknownHostGivesTheGenericReason)
{
    WriteAccount(m_dovecot.Password(), "mail.zolvane-test.invalid");
    // The lookup runs inside a network namespace with no network, so the .invalid name cannot
    // resolve anywhere; where unshare is refused, the test is skipped instead.
    if (system("unshare -n true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no private network namespace here, so no safe unknown host";
    const Outcome outcome = Run({}, true);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("Cannot connect to POP3 Server.\nPlease check your login information.\n"),
              std::string::npos)
        << outcome.err;
}

TEST_F(CheckCommandTest, InterruptCancelsButStillQuits)
{
    // 400 messages of about 60 KB keep the check busy long enough to interrupt it partway.
    Seed(400, 60000);
    const pid_t child = Start({});
    ASSERT_GT(child, 0);
    // Wait until the check has connected and fetched a little.
    for (int i = 0; i < 500 && Read(LogPath()).find("Connected to") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGINT);
    const Outcome outcome = Wait(child);
    // Wait reports a status only for a normal exit, so 130 means the program caught SIGINT and
    // exited with that code itself.
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    const std::string log = Read(LogPath());
    EXPECT_NE(log.find("Message check for 'Office' was cancelled \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected from 'Office' at "), std::string::npos) << log;
    // The session ended with QUIT: the server committed what it had marked
    // read, which it does only at QUIT.
    EXPECT_GT(m_dovecot.CountSeen(), 0u);
    // More than none but fewer than all 407 messages were seen, so the check stopped partway
    // through.
    EXPECT_LT(m_dovecot.CountSeen(), kMails.size() + 400);
}

TEST_F(CheckCommandTest, RefusesToStartWhereTheDesktopProgramWould)
{
    const Outcome unknown = Run({"--account", "99"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "No account numbered 99\n");

    // Start also points XDG_RUNTIME_DIR at run/, so the lock taken here is the same one the child
    // looks for.
    setenv("XDG_RUNTIME_DIR", (m_home + "/run").c_str(), 1);
    {
        CInstanceLock running;
        // The lock is released at the closing brace, before the settings case runs.
        ASSERT_TRUE(running.Acquire());
        const Outcome second = Run();
        EXPECT_EQ(second.status, 2);
        EXPECT_EQ(second.err, "Zolvane is already running\n");
    }

    // Without the settings database the program refuses to start and never opens its log.
    std::filesystem::remove(m_home + "/Data/00000000.dbo");
    const Outcome noSettings = Run();
    EXPECT_EQ(noSettings.status, 2);
    EXPECT_EQ(noSettings.err, "Problem opening Database. Please check your Data folder\n");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

// Dovecot lists PIPELINING in its CAPA, and a relay that drops that line gives the same Dovecot without it. The
// filter list reads the body of every message that nothing else decided, so
// that bodies are asked for ahead as well.
TEST_F(CheckCommandTest, PipeliningDeletesTheSameMessagesWithTheSameLogLinesAsOneCommandAtATime)
{
    // Each "Delelted:" line, without its CR LF.
    const auto linesOf = [](const std::string& log) {
        std::vector<std::string> lines;
        for (std::size_t start = log.find("Delelted:"); start != std::string::npos;
             start = log.find("Delelted:", start + 1))
            lines.push_back(log.substr(start, log.find("\r\n", start) - start));
        return lines;
    };
    // Indexed by the bool: [false] for the run through the relay, [true] for the run straight to
    // Dovecot.
    std::vector<std::string> subjects[2];
    std::vector<std::string> lines[2];
    // Both runs log into the same file, so each run reads only what follows the previous size.
    std::size_t logged = 0;
    constexpr std::size_t kSeeded = 64;
    for (const bool pipelining : {false, true}) {
        Seed(kSeeded, 3000);
        std::optional<CLatencyRelay> relay;
        if (!pipelining)
            relay.emplace(static_cast<std::uint16_t>(m_dovecot.Port()), 0, true);
        CAccountList accounts;
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
        // Points the saved account at the relay or straight at Dovecot, then saves it so that the
        // child reads the new port.
        accounts[0]->m_nPort = relay ? relay->Port() : static_cast<std::uint32_t>(m_dovecot.Port());
        ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;

        const Outcome outcome = Run();
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        if (relay) {
            EXPECT_EQ(relay->HiddenLines(), 1);
        }
        subjects[pipelining] = SubjectsOnServer();
        const std::string log = Read(LogPath());
        lines[pipelining] = linesOf(log.substr(logged));
        logged = log.size();
    }
    EXPECT_EQ(lines[true], lines[false]);
    EXPECT_EQ(lines[true], (std::vector<std::string>{DeletionLine(kMails[1], 2, "Black Listed"),
                                                     DeletionLine(kMails[2], 3, "Lottery"),
                                                     DeletionLine(kMails[4], 5, "Filtered List")}));
    EXPECT_EQ(subjects[true], subjects[false]);
    // 7 + 64 = 71 seeded, less the 3 deleted, leaves 68.
    EXPECT_EQ(subjects[true].size(), kMails.size() + kSeeded - 3);
}
