#pragma once

#include "engine/WorkerPool.h"

#include <functional>
#include <vector>

class QObject;

// How the window thread queues work on the single worker and learns that
// it has ended. Each Queue is one batch: the jobs its code queues, followed
// by a marker job; when the worker reaches the marker every job of the
// batch has ended, and the batch's ending runs on the receiver's thread
// (through its event queue). Only the receiver's thread calls it.
class CWorkTracker
{
public:
    // pool: the worker the jobs go to; receiver: whose thread hears of
    // their end (it outlives the pool's worker); afterBatch: runs after
    // every batch's ending and what waited for the worker to be idle.
    CWorkTracker(CWorkerPool& pool, QObject* receiver, std::function<void()> afterBatch);

    // Runs queue, which queues jobs on the pool (the tracker is busy while
    // it runs). False, with nothing pending, when it queued none; else
    // true, and ended runs once they have all ended (never when the pool
    // is stopped first).
    bool Queue(const std::function<void()>& queue, std::function<void()> ended = {});
    // A batch is queued or under way.
    bool IsBusy() const { return m_nPending > 0; }
    // Runs apply now when no batch is pending, else once every pending
    // batch has ended.
    void WhenIdle(std::function<void()> apply);
    // Stops the pool on a thread of its own while this thread goes on
    // handling events (a job may be waiting for a note to be handled), then
    // runs what waited for the worker to be idle. Nothing ends after it.
    void StopPool();
    // Handles this thread's events (not the user's input) until done.
    static void HandleEventsUntil(const std::function<bool()>& done);

private:
    void OnBatchEnded(const std::function<void()>& ended);
    void RunIdleActions();

    CWorkerPool& m_pool;
    QObject* m_pReceiver;
    std::function<void()> m_afterBatch;
    int m_nPending = 0;
    std::vector<std::function<void()>> m_idleActions;
};
