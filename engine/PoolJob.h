#pragma once

#include <cstdint>

// A unit of background work. Whoever queues a job hands it over: exactly
// one of Run or Destroy is called on it, once, and either one ends by
// deleting the job and everything it owns.
class CPoolJob
{
public:
    // Does the work on a worker thread, then deletes the job.
    virtual void Run(std::uint32_t threadArgument) = 0;
    // Deletes the job without doing the work.
    virtual void Destroy() = 0;

protected:
    ~CPoolJob() = default;
};
