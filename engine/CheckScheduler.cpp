/*
 * Turns on-demand requests and the minute tick into check jobs for the worker pool. CheckAccount,
 * CheckAccounts and MinuteTick each skip the account of a connected manual session, then queue
 * through SubmitJob. SubmitJob arms the shared cancellation and sends a refresh before it hands
 * the job over. Every job carries the address of that one cancellation, and Cancel requests it.
 */
#include "engine/CheckScheduler.h"

#include "engine/CheckJob.h"

#include <chrono>
#include <thread>

CCheckScheduler::CCheckScheduler(CWorkerPool& pool, CNoteReceiver& receiver, CAccountList& accounts, CMessageList* list)
    : m_pool(pool), m_receiver(receiver), m_accounts(accounts), m_pMessageList(list)
{
}

void CCheckScheduler::SubmitJob(CMessageList* list, CMailbox* mailbox, CAccount* account, bool silent)
{
    auto params = std::make_unique<CJobParams>();
    params->m_pReceiver = &m_receiver;
    params->m_pAccount = account;
    params->m_pMailbox = mailbox;
    params->m_pMessageList = list;
    params->m_bQuiet = silent;
    params->m_bDryRun = m_bDryRun;
    params->m_pCancellation = &m_cancellation;
    m_cancellation.Arm();
    // The lParam of -1 becomes CNoteAction's m_nListedCount, the count that goes with the refresh.
    m_receiver.SendNote(CProgressNote::Make(PN_STATE_CHANGED, 0, -1));
    m_pool.Submit(new CCheckJob(std::move(params)));
    // Blocks the calling thread after every job, so CheckAccounts over n due accounts takes about
    // n × 500 ms with the default pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nSubmitPauseMs));
}

bool CCheckScheduler::IsManualSessionAccount(const CAccount& account) const
{
    // Matches by account id rather than by pointer, and only while the manual mailbox reports it
    // is connected.
    return m_pCurrentAccount != nullptr && m_pCurrentAccount->m_nAccountId == account.m_nAccountId &&
           m_pManualMailbox != nullptr && m_pManualMailbox->IsConnected();
}

void CCheckScheduler::CheckAccounts(int tick, bool silent)
{
    for (auto& account : m_accounts) {
        if (IsManualSessionAccount(*account))
            continue;
        const int minutes = account->m_nCheckMinutes;
        // Example: with a 15-minute interval, ticks 15, 30 and so on up to 1200 are due, while a
        // negative tick makes every account due.
        const bool due = tick < 0 || (minutes != 0 && tick % minutes == 0);
        if (due && (account->m_dwOptions & ACCOUNT_USE_RULES) != 0)
            SubmitJob(m_pMessageList, nullptr, account.get(), silent);
    }
}

bool CCheckScheduler::CheckAccount(CAccount* account)
{
    // A null account queues nothing but still returns true; so does an account without
    // ACCOUNT_USE_RULES.
    if (account == nullptr)
        return true;
    if (IsManualSessionAccount(*account))
        return false;
    if ((account->m_dwOptions & ACCOUNT_USE_RULES) != 0)
        SubmitJob(m_pMessageList, nullptr, account, false);
    return true;
}

void CCheckScheduler::Cancel()
{
    m_cancellation.Request();
    m_receiver.SendNote(CProgressNote::Make(PN_STATE_CHANGED, 0, -1));
}

void CCheckScheduler::MinuteTick()
{
    // Incremented before the check, so ticks run from 1 to kTickWrap, and after the wrap the next
    // tick is 1 again.
    ++m_nMinuteCount;
    CheckAccounts(m_nMinuteCount, true);
    if (m_nMinuteCount >= kTickWrap)
        m_nMinuteCount = 0;
}
