/*
 * Tests CWorkTracker, which runs code that may submit jobs to a CWorkerPool. Once those jobs
 * finish, it calls the end action, then what waited for idle, then the after-batch action given at
 * construction. HeldJob spins until m_release is set, so a test decides when the batch ends. The
 * pool has a thread only after Create; TearDown releases held jobs before Shutdown so the thread
 * can stop.
 */
#include "ui/WorkTracker.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A job that waits until released, so that a test decides when its batch
// ends.
class HeldJob final : public CPoolJob
{
public:
    explicit HeldJob(std::atomic<bool>& release) : m_release(release) {}
    void Run(std::uint32_t) override
    {
        while (!m_release.load())
            std::this_thread::yield();
        // The job deletes itself once released; the private destructor leaves Run and Destroy as
        // the only ways to free it.
        delete this;
    }
    void Destroy() override { delete this; }

private:
    ~HeldJob() = default;
    std::atomic<bool>& m_release;
};

class WorkTrackerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_release = true;
        m_pool.Shutdown();
    }

    QObject m_receiver;
    std::atomic<bool> m_release{false};
    CWorkerPool m_pool;
    std::vector<std::string> m_events;
    // Declared after m_pool and m_receiver, so both exist when the tracker is built.
    CWorkTracker m_tracker{m_pool, &m_receiver, [this] { m_events.push_back("after batch"); }};
};

} // namespace

TEST_F(WorkTrackerTest, CodeThatQueuesNothingLeavesNothingPending)
{
    bool ran = false;
    // Queue runs the code at once and returns false when it submitted nothing; the end action then
    // never runs.
    EXPECT_FALSE(m_tracker.Queue([&ran] { ran = true; }, [this] { m_events.push_back("ended"); }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(m_tracker.IsBusy());
    m_tracker.WhenIdle([this] { m_events.push_back("idle"); });
    EXPECT_EQ(m_events, (std::vector<std::string>{"idle"}));
}

TEST_F(WorkTrackerTest, TheBatchEndsOnTheReceiversThreadThenWhatWaitedForIdleRuns)
{
    ASSERT_TRUE(m_pool.Create(1));
    bool busyWhileQueueing = false;
    ASSERT_TRUE(m_tracker.Queue(
        [this, &busyWhileQueueing] {
            busyWhileQueueing = m_tracker.IsBusy();
            m_pool.Submit(new HeldJob(m_release));
        },
        [this] { m_events.push_back("ended"); }));
    EXPECT_TRUE(busyWhileQueueing);
    EXPECT_TRUE(m_tracker.IsBusy());
    m_tracker.WhenIdle([this] { m_events.push_back("idle"); });
    EXPECT_TRUE(m_events.empty());
    m_release = true;
    // Events are handled until the end arrives on m_receiver's thread, giving end action, idle
    // waiters, then the after-batch action, in that order.
    CWorkTracker::HandleEventsUntil([this] { return !m_tracker.IsBusy(); });
    EXPECT_EQ(m_events, (std::vector<std::string>{"ended", "idle", "after batch"}));
}

TEST_F(WorkTrackerTest, StoppingThePoolDropsTheBatchButRunsWhatWaitedForIdle)
{
    // Without a thread the queued jobs and the marker never run.
    ASSERT_TRUE(
        m_tracker.Queue([this] { m_pool.Submit(new HeldJob(m_release)); }, [this] { m_events.push_back("ended"); }));
    m_tracker.WhenIdle([this] { m_events.push_back("idle"); });
    EXPECT_TRUE(m_events.empty());
    m_tracker.StopPool();
    // Stopping drops the end and after-batch actions, yet what waited for idle still runs.
    EXPECT_EQ(m_events, (std::vector<std::string>{"idle"}));
}
