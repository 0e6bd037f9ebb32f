/*
 * Runs queued CPoolJob pointers on a fixed set of threads that share one mutex-guarded deque.
 * Submit appends a job and wakes one worker. Each worker pops from the front, runs the job outside
 * the lock and counts running jobs, so WaitUntilIdle can tell when the work has drained. Shutdown
 * sets a stop flag, joins every thread, then destroys whatever is still queued.
 */
#include "engine/WorkerPool.h"

#include <system_error>

bool CWorkerPool::Create(unsigned threadCount, const std::vector<std::uint32_t>& arguments)
{
    for (unsigned i = 0; i < threadCount; ++i) {
        const std::uint32_t argument = i < arguments.size() ? arguments[i] : 0;
        try {
            m_threads.emplace_back([this, argument] { WorkerLoop(argument); });
        } catch (const std::system_error&) {
            // Stops and joins the threads started so far, and the stop flag stays set afterwards.
            Shutdown();
            return false;
        }
    }
    return true;
}

bool CWorkerPool::Submit(CPoolJob* job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(job);
        ++m_nSubmitted;
    }
    // Notifies only after the lock is released.
    m_wake.notify_one();
    return true;
}

std::uint64_t CWorkerPool::SubmittedCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nSubmitted;
}

void CWorkerPool::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
    std::deque<CPoolJob*> unrun;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The queue is taken under the lock, but its jobs are destroyed after the lock is
        // released, since Destroy runs job code.
        unrun.swap(m_queue);
    }
    for (CPoolJob* job : unrun) {
        if (job != nullptr)
            job->Destroy();
    }
}

void CWorkerPool::WorkerLoop(std::uint32_t argument)
{
    for (;;) {
        CPoolJob* job = nullptr;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_bStopping || !m_queue.empty(); });
            // Once stopping, no further job starts.
            if (m_bStopping)
                return;
            job = m_queue.front();
            m_queue.pop_front();
            // Counted as running before the lock drops, so WaitUntilIdle never sees an empty queue
            // while this job is still uncounted.
            ++m_nRunning;
        }
        if (job != nullptr)
            job->Run(argument);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            --m_nRunning;
        }
        // Wakes WaitUntilIdle after every job, not only after the last one.
        m_idle.notify_all();
    }
}

void CWorkerPool::WaitUntilIdle()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Without threads, queued jobs never run, so only running jobs are waited for.
    m_idle.wait(guard, [this] { return m_nRunning == 0 && (m_queue.empty() || m_threads.empty()); });
}
