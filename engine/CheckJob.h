#pragma once

#include "engine/JobParams.h"
#include "engine/PoolJob.h"

#include <memory>

// The pool job of one listing (with the manual session's mailbox) or one
// check (without): it owns its parameters and deletes itself when it ends.
class CCheckJob final : public CPoolJob
{
public:
    explicit CCheckJob(std::unique_ptr<CJobParams> params) : m_params(std::move(params)) {}

    // Logs the connected line, lists or checks, logs how it ended, asks for
    // the controls to be refreshed, and deletes the job.
    void Run(std::uint32_t threadArgument) override;
    // Deletes the job without sending anything.
    void Destroy() override;

private:
    ~CCheckJob() = default;
    void SendSessionEvent(int event) const;
    // A listing whose session broke off (not by a cancel) is reported as
    // failed.
    void ReportFailedListing() const;

    std::unique_ptr<CJobParams> m_params;
};
