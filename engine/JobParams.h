#pragma once

#include "engine/Cancellation.h"
#include "engine/MessageList.h"
#include "mail/Mailbox.h"
#include "platform/NoteReceiver.h"
#include "storage/Account.h"

#include <atomic>

// What one queued job is given.
struct CJobParams
{
    CNoteReceiver* m_pReceiver = nullptr;     // receives the notes
    CAccount* m_pAccount = nullptr;           // the account listed or checked
    CMailbox* m_pMailbox = nullptr;           // the manual session's mailbox for a listing; a check's own while it runs
    CMessageList* m_pMessageList = nullptr;   // the list to fill
    bool m_bQuiet = false;                    // no message box, no refill of the list
    bool m_bDryRun = false;                   // judge and report, but delete nothing
    CCancellation* m_pCancellation = nullptr; // the work's cancel and its jobs under way

    // False once the work was cancelled (never without a cancellation).
    bool KeepRunning() const { return m_pCancellation == nullptr || m_pCancellation->KeepRunning(); }
    // The flag a mailbox or a rule evaluation reads (none: never cancelled).
    const std::atomic<bool>* KeepRunningFlag() const
    {
        return m_pCancellation != nullptr ? m_pCancellation->WorkFlag() : nullptr;
    }
    // Sends note to the receiver, if any.
    void Send(const CProgressNote& note) const
    {
        if (m_pReceiver != nullptr)
            m_pReceiver->SendNote(note);
    }
};
