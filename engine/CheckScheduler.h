#pragma once

#include "engine/Cancellation.h"
#include "engine/MessageList.h"
#include "engine/WorkerPool.h"
#include "mail/Mailbox.h"
#include "platform/NoteReceiver.h"
#include "storage/Account.h"

// Decides which accounts are checked and queues their jobs on the pool:
// on demand, for all accounts, and on the minute tick for the accounts
// whose interval has come round. Owns the cancellation its jobs read.
class CCheckScheduler
{
public:
    // The minute counter starts again after this tick.
    static constexpr int kTickWrap = 1200;
    static constexpr int kSubmitPauseMs = 500;
    static constexpr const char* kMailboxBusy = "Cannot check for messages while you are working with the mailbox";

    CCheckScheduler(CWorkerPool& pool, CNoteReceiver& receiver, CAccountList& accounts, CMessageList* list);

    // The manual session: its mailbox, and the account selected with it.
    void SetManualSession(const CMailbox* mailbox) { m_pManualMailbox = mailbox; }
    void SetCurrentAccount(const CAccount* account) { m_pCurrentAccount = account; }
    // How long queueing pauses after each job (tests shorten it).
    void SetSubmitPause(int milliseconds) { m_nSubmitPauseMs = milliseconds; }
    // Checks queued from now on judge and report but delete nothing.
    void SetDryRun(bool dryRun) { m_bDryRun = dryRun; }

    // Queues one job: a listing of mailbox, or (without a mailbox) a check
    // of the account. Arms the cancellation and sends a refresh first.
    void SubmitJob(CMessageList* list, CMailbox* mailbox, CAccount* account, bool silent);
    // Checks every due account that uses rules, in list order, skipping the
    // account of a connected manual session. A negative tick makes every
    // account due; otherwise those whose interval divides the tick (an
    // interval of 0 is never due).
    void CheckAccounts(int tick, bool silent);
    // "Check this Account": false (and nothing queued) when the account is
    // the one of the connected manual session, reason kMailboxBusy.
    bool CheckAccount(CAccount* account);
    // Stops the work under way (and the manual session) at its next step,
    // and sends a refresh.
    void Cancel();
    // One minute passed: checks the due accounts silently, wraps the counter.
    void MinuteTick();

    // Nothing cancelled the work since it was last queued.
    bool KeepRunning() const { return m_cancellation.KeepRunning(); }
    CCancellation& Cancellation() { return m_cancellation; }
    int MinuteCount() const { return m_nMinuteCount; }

private:
    bool IsManualSessionAccount(const CAccount& account) const;

    CWorkerPool& m_pool;
    CNoteReceiver& m_receiver;
    CAccountList& m_accounts;
    CMessageList* m_pMessageList;
    const CMailbox* m_pManualMailbox = nullptr;
    const CAccount* m_pCurrentAccount = nullptr;
    CCancellation m_cancellation;
    int m_nMinuteCount = 0;
    int m_nSubmitPauseMs = kSubmitPauseMs;
    bool m_bDryRun = false;
};
