/*
 * Drives CWorkerPool with jobs that write "start", "run" or "destroy" lines to a shared, locked
 * journal, and compares the journal with the expected order. The tests show jobs running one after
 * another in queue order, each getting the argument given to Create. Shutdown lets the running job
 * finish and calls Destroy on every queued one, and the submitted count includes jobs that never
 * ran.
 */
#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records what happened to each job: "run N" or "destroy N".
class Journal
{
public:
    void Add(const std::string& line)
    {
        // Jobs write from the pool's thread while the test reads from its own, so every access
        // takes the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// A job deletes itself at the end of Run or Destroy, and the private destructor means it can only
// end through one of them. Each test expects one of the two per job.
class RecordingJob final : public CPoolJob
{
public:
    RecordingJob(Journal& journal, int id, int workMs = 0) : m_journal(journal), m_id(id), m_workMs(workMs) {}
    void Run(std::uint32_t argument) override
    {
        m_journal.Add("start " + std::to_string(m_id) + " on " + std::to_string(argument));
        // A nonzero work time keeps the job busy, so later submissions wait in the queue behind
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_workMs));
        m_journal.Add("run " + std::to_string(m_id));
        delete this;
    }
    void Destroy() override
    {
        m_journal.Add("destroy " + std::to_string(m_id));
        delete this;
    }

private:
    ~RecordingJob() = default;
    Journal& m_journal;
    int m_id;
    int m_workMs;
};

void WaitFor(Journal& journal, std::size_t lines)
{
    // Gives up after about 5 s without failing, and the test's own expectation reports the
    // shortfall.
    for (int i = 0; i < 500 && journal.Lines().size() < lines; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

TEST(WorkerPool, RunsJobsOneAtATimeInQueueingOrder)
{
    Journal journal;
    CWorkerPool pool;
    // 42 reaches every Run as its argument; without it, Run receives 0, as the next test shows.
    ASSERT_TRUE(pool.Create(1, {42}));
    pool.Submit(new RecordingJob(journal, 1, 100));
    pool.Submit(new RecordingJob(journal, 2));
    pool.Submit(new RecordingJob(journal, 3));
    pool.Submit(new RecordingJob(journal, 4));
    WaitFor(journal, 8);
    pool.Shutdown();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"start 1 on 42", "run 1", "start 2 on 42", "run 2",
                                                         "start 3 on 42", "run 3", "start 4 on 42", "run 4"}));
}

TEST(WorkerPool, ShutdownWaitsForTheRunningJobAndDestroysTheQueuedOnes)
{
    Journal journal;
    CWorkerPool pool;
    ASSERT_TRUE(pool.Create(1));
    pool.Submit(new RecordingJob(journal, 1, 300));
    // Waits until job 1 has started, so it is running rather than queued when Shutdown comes.
    WaitFor(journal, 1);
    pool.Submit(new RecordingJob(journal, 2));
    pool.Submit(new RecordingJob(journal, 3));
    pool.Shutdown();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"start 1 on 0", "run 1", "destroy 2", "destroy 3"}));
}

TEST(WorkerPool, WithoutThreadsJobsWaitUntilShutdownDestroysThem)
{
    Journal journal;
    CWorkerPool pool;
    ASSERT_TRUE(pool.Create(0));
    pool.Submit(new RecordingJob(journal, 1));
    pool.Submit(new RecordingJob(journal, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(journal.Lines().empty());
    pool.Shutdown();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"destroy 1", "destroy 1"}));
}

TEST(WorkerPool, CountsEveryJobQueuedWhetherItRunsOrNot)
{
    Journal journal;
    CWorkerPool pool;
    // The count is kept without Create, and Shutdown does not reset it.
    EXPECT_EQ(pool.SubmittedCount(), 0u);
    pool.Submit(new RecordingJob(journal, 1));
    pool.Submit(new RecordingJob(journal, 2));
    EXPECT_EQ(pool.SubmittedCount(), 2u);
    pool.Shutdown();
    EXPECT_EQ(pool.SubmittedCount(), 2u);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"destroy 1", "destroy 2"}));
}
