#pragma once

#include "engine/PoolJob.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads that take queued jobs one after another, in the order they
// were queued. With one thread, jobs never overlap.
class CWorkerPool
{
public:
    CWorkerPool() = default;
    // Does not stop anything: the owner calls Shutdown first.
    virtual ~CWorkerPool() = default;
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Starts threadCount threads; thread i gets arguments[i] (0 without
    // arguments). False when a thread cannot be started (the ones started
    // are stopped again). With 0 threads queued jobs never run.
    bool Create(unsigned threadCount, const std::vector<std::uint32_t>& arguments = {});
    // Queues the job at the end; the pool owns it from now on.
    bool Submit(CPoolJob* job);
    // How many jobs were ever queued: a caller tells by it whether a piece
    // of code queued any.
    std::uint64_t SubmittedCount() const;
    // Lets running jobs finish, stops every thread and destroys the jobs
    // still queued without running them.
    void Shutdown();
    // Waits until no job is queued or running (with threads to run them).
    void WaitUntilIdle();

private:
    void WorkerLoop(std::uint32_t argument);

    std::vector<std::thread> m_threads;
    std::deque<CPoolJob*> m_queue;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    unsigned m_nRunning = 0;
    std::uint64_t m_nSubmitted = 0;
    bool m_bStopping = false;
};
