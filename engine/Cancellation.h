#pragma once

#include <atomic>

// Whether the work under way is to go on, in one place. The window thread
// (or the command line's signal watcher) arms and cancels; the worker reads
// the flags between steps and counts the jobs it runs. Two flags: checks and
// listings read the work's flag, the manual session's mailbox reads its own
// (a cancel clears both, a deletion of the session re-arms only its own).
class CCancellation
{
public:
    // A listing cut short leaves these totals in its mailbox and account
    // record: no message, yet a size, which no complete listing gives.
    static constexpr int kCutShortCount = 0;
    static constexpr int kCutShortSizeKB = 1;

    // True for totals that say a listing was cut short.
    static bool IsCutShort(int count, int sizeKB) { return count == kCutShortCount && sizeKB != 0; }

    // Work queued from now on goes on until the next Request.
    void Arm() { m_bKeepRunning = true; }
    // Stops checks, listings and the manual session at their next step.
    void Request();
    // False once Request was called after the last Arm (and before any Arm).
    bool KeepRunning() const { return m_bKeepRunning.load(); }
    // The flag checks and listings read (a mailbox, a rule evaluation).
    const std::atomic<bool>* WorkFlag() const { return &m_bKeepRunning; }

    // The manual session's commands go on until the next Request.
    void RearmSession() { m_bSessionKeepRunning = true; }
    // The flag the manual session's mailbox reads.
    const std::atomic<bool>* SessionFlag() const { return &m_bSessionKeepRunning; }

    // A job starts on the worker.
    void JobStarted() { ++m_nJobsUnderWay; }
    // A job ended: true when it was the last one under way and a cancel
    // stopped the work, so that exactly one job says "cancelled".
    bool JobEndedByCancel();
    // The jobs started and not ended yet.
    int JobsUnderWay() const { return m_nJobsUnderWay.load(); }

private:
    std::atomic<bool> m_bKeepRunning{false};
    std::atomic<bool> m_bSessionKeepRunning{false};
    std::atomic<int> m_nJobsUnderWay{0};
};
