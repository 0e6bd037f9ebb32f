/*
 * Counts batches of pool jobs from the window thread. Queue follows each batch with a marker,
 * whose callback counts the batch down, runs its ending, then the idle actions when none are left,
 * then afterBatch. StopPool shuts the pool down on another thread while this one keeps handling
 * events.
 */
#include "ui/WorkTracker.h"

#include "ui/WorkMarker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <thread>

CWorkTracker::CWorkTracker(CWorkerPool& pool, QObject* receiver, std::function<void()> afterBatch)
    : m_pool(pool), m_pReceiver(receiver), m_afterBatch(std::move(afterBatch))
{
}

bool CWorkTracker::Queue(const std::function<void()>& queue, std::function<void()> ended)
{
    // A batch is seen only as a change in the pool's submit count; when queue submits nothing, no
    // marker follows.
    const std::uint64_t before = m_pool.SubmittedCount();
    // Raised before queue runs, so IsBusy is true during it.
    ++m_nPending;
    queue();
    if (m_pool.SubmittedCount() == before) {
        --m_nPending;
        return false;
    }
    m_pool.Submit(new CWorkMarker(m_pReceiver, [this, ended = std::move(ended)] { OnBatchEnded(ended); }));
    return true;
}

void CWorkTracker::OnBatchEnded(const std::function<void()>& ended)
{
    --m_nPending;
    if (ended)
        ended();
    if (m_nPending == 0)
        RunIdleActions();
    if (m_afterBatch)
        m_afterBatch();
}

void CWorkTracker::WhenIdle(std::function<void()> apply)
{
    if (m_nPending == 0)
        apply();
    else
        m_idleActions.push_back(std::move(apply));
}

void CWorkTracker::RunIdleActions()
{
    std::vector<std::function<void()>> actions;
    // Swapped out before running, so an action that queues work and calls WhenIdle adds to a fresh
    // list instead of the one being walked.
    actions.swap(m_idleActions);
    for (auto& action : actions)
        action();
}

void CWorkTracker::StopPool()
{
    std::atomic<bool> stopped{false};
    std::thread stopper([this, &stopped] {
        m_pool.Shutdown();
        stopped = true;
        // The empty queued call wakes processEvents from its wait, so the loop checks stopped
        // again.
        QMetaObject::invokeMethod(
            m_pReceiver, [] {}, Qt::QueuedConnection);
    });
    HandleEventsUntil([&stopped] { return stopped.load(); });
    stopper.join();
    // The markers the pool dropped never end their batches.
    RunIdleActions();
}

void CWorkTracker::HandleEventsUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}
