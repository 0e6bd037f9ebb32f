/*
 * Runs CCheckScheduler against accounts that point at a closed loopback port, so every queued
 * check ends almost at once, and reads back which accounts were checked and in what order from the
 * session-event notes. A one-thread CWorkerPool runs the jobs one at a time in queue order. The
 * tests cover minute ticks against each account's interval, the counter wrap, the accounts that a
 * full check leaves out, and the running flag. Checked shuts the pool down, so each test calls it
 * once and only as its last step.
 */
#include "engine/CheckScheduler.h"
#include "engine/MemoryMessageList.h"
#include "tests/storage/StorageFixture.h"
#include "tests/support/RecordingNoteReceiver.h"
#include "tests/support/ScriptedPop3Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

std::uint16_t ClosedPort()
{
    // Nothing sets sin_port, so it stays zero and bind lets the system pick a free loopback port;
    // getsockname reads that port back. Once the socket is closed, a connect to that port is
    // refused unless something else has taken it since.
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

// Each queued job announces its account's title in its first note; the
// accounts point at a closed port, so every check ends at once.
class CheckSchedulerTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        // One worker thread makes the jobs run in the order the scheduler queued them, which the
        // expected title lists depend on.
        m_pool.Create(1);
        m_scheduler.SetSubmitPause(0);
    }

    void TearDown() override
    {
        // Shutdown waits for the running job and destroys the queued ones, so no check is still
        // working when the storage fixture is torn down.
        m_pool.Shutdown();
        StorageFixture::TearDown();
    }

    CAccount* Add(const char* title, std::uint16_t minutes, std::uint32_t options = ACCOUNT_USE_RULES)
    {
        // Each account's id is its index in the list, so the ids run 0, 1, 2 in the order the
        // accounts are added.
        auto account = CAccount::CreateNew(static_cast<std::uint32_t>(m_accounts.size()));
        std::strcpy(account->m_szTitle, title);
        std::strcpy(account->m_szServer, "127.0.0.1");
        account->m_nPort = m_port;
        account->m_nCheckMinutes = minutes;
        account->m_dwOptions = options;
        m_accounts.push_back(std::move(account));
        return m_accounts.back().get();
    }

    std::vector<std::string> Titles(int event)
    {
        std::vector<std::string> titles;
        for (const auto& entry : m_notes.Entries()) {
            // The text is the account title; a note with no text shows as "?", so it still counts
            // toward the total.
            if (entry.note.m_nKind == PN_SESSION_EVENT && entry.note.m_nValue == event)
                titles.push_back(entry.note.m_strText.value_or("?"));
        }
        return titles;
    }

    // The titles of the jobs that ran, in order, once the expected number
    // of them has ended (or a few seconds have passed).
    std::vector<std::string> Checked(std::size_t expected)
    {
        // Polls every 10 ms for at most 5 s, then waits another 50 ms so the notes of the last job
        // can arrive before Shutdown stops the pool.
        for (int i = 0; i < 500 && Titles(2).size() < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_pool.Shutdown();
        return Titles(1);
    }

    std::uint16_t m_port = ClosedPort();
    CWorkerPool m_pool;
    CRecordingNoteReceiver m_notes;
    CAccountList m_accounts;
    CMemoryMessageList m_list;
    // Declared last so it is built after the pool, receiver, accounts and list it refers to, and
    // destroyed before them.
    CCheckScheduler m_scheduler{m_pool, m_notes, m_accounts, &m_list};
};

} // namespace

TEST_F(CheckSchedulerTest, MinuteTicksQueueTheAccountsWhoseIntervalCameRound)
{
    Add("five", 5);
    Add("fifteen", 15);
    Add("seven", 7);
    Add("zero", 0);
    Add("no rules", 5, 0);
    // Over 15 ticks, five fires at 5, 10 and 15, seven at 7 and 14, and fifteen at 15, after five
    // because it comes later in the list. Zero and the account without rules never run, which
    // gives six checks.
    for (int tick = 1; tick <= 15; ++tick)
        m_scheduler.MinuteTick();
    EXPECT_EQ(Checked(6), (std::vector<std::string>{"five", "seven", "five", "seven", "five", "fifteen"}));
}

TEST_F(CheckSchedulerTest, CounterStartsAgainAfterTwelveHundredTicks)
{
    Add("ten hours", 600);
    // The 600-minute account is due on the 600th and the 1200th tick. After the wrap the count is
    // back at 0, and one more tick makes it 1.
    for (int tick = 1; tick <= CCheckScheduler::kTickWrap; ++tick)
        m_scheduler.MinuteTick();
    EXPECT_EQ(m_scheduler.MinuteCount(), 0);
    m_scheduler.MinuteTick();
    EXPECT_EQ(m_scheduler.MinuteCount(), 1);
    EXPECT_EQ(Checked(2), (std::vector<std::string>{"ten hours", "ten hours"}));
}

TEST_F(CheckSchedulerTest, CheckAllSkipsTheManualSessionAndAccountsWithoutRules)
{
    CScriptedPop3Server server({CScriptedPop3Server::MailboxLogin(CScriptedPop3Server::kNoCapabilities, "u", "p")
                                    .Expect("NOOP\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("+OK 0 0\r\n")});
    CMailbox manual;
    manual.SetServer("127.0.0.1", "u", "p", server.Port(), nullptr, nullptr);
    ASSERT_TRUE(manual.Connect());
    Add("first", 15);
    CAccount* open = Add("open", 15);
    Add("off", 15, ACCOUNT_USE_BLACKLIST);
    Add("last", 15);
    m_scheduler.SetManualSession(&manual);
    m_scheduler.SetCurrentAccount(open);

    // Open is the current account and uses the manual session, and off lacks ACCOUNT_USE_RULES, so
    // only first and last are queued. With false the checks are not silent, so each failed
    // connection adds a message.
    m_scheduler.CheckAccounts(-1, false);
    EXPECT_FALSE(m_scheduler.CheckAccount(open));
    EXPECT_TRUE(m_scheduler.CheckAccount(m_accounts[2].get()));
    EXPECT_TRUE(m_scheduler.CheckAccount(m_accounts[3].get()));
    EXPECT_EQ(Checked(3), (std::vector<std::string>{"first", "last", "last"}));
    // Checks that are not silent show why they could not connect.
    EXPECT_EQ(m_notes.Messages().size(), 3u);
    manual.Disconnect();
}

TEST_F(CheckSchedulerTest, QueueingSetsTheFlagAndCancelClearsIt)
{
    Add("one", 15);
    // True makes the check silent, so its failed connection adds no message.
    m_scheduler.CheckAccounts(-1, true);
    EXPECT_TRUE(m_scheduler.KeepRunning());
    // Cancel clears the flag, yet the job queued before it still runs and announces its title.
    m_scheduler.Cancel();
    EXPECT_FALSE(m_scheduler.KeepRunning());
    const auto entries = m_notes.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), (CRecordingNoteReceiver::Entry{CProgressNote::Make(PN_STATE_CHANGED, 0, -1), true}));
    EXPECT_EQ(Checked(1), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(m_notes.Messages().empty());
}
