#pragma once

#include "engine/PoolJob.h"

#include <functional>

class QObject;

// A job queued right behind other jobs: when the single worker reaches it,
// every job queued before it has ended, and it calls done on the thread of
// receiver (later, through that thread's event queue). The receiver must
// outlive the pool's worker. A marker the pool discards unrun calls nothing.
class CWorkMarker final : public CPoolJob
{
public:
    CWorkMarker(QObject* receiver, std::function<void()> done);

    void Run(std::uint32_t threadArgument) override;
    void Destroy() override;

private:
    ~CWorkMarker() = default;

    QObject* m_pReceiver;
    std::function<void()> m_done;
};
