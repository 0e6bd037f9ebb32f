/*
 * Cancels both kinds of work, and tells which ending job reports a cancel.
 */
#include "engine/Cancellation.h"

void CCancellation::Request()
{
    m_bKeepRunning = false;
    m_bSessionKeepRunning = false;
}

bool CCancellation::JobEndedByCancel()
{
    const int stillRunning = --m_nJobsUnderWay;
    return !KeepRunning() && stillRunning == 0;
}
