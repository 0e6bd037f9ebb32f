#pragma once

#include "platform/NoteReceiver.h"

#include <mutex>
#include <string>

// The check benchmark's stand-in for the window: takes every progress note
// a check sends and keeps only what the benchmark asserts on afterwards
// (how many deletion-log lines and deletions there were, what the listing
// found, whether a message box would have come up). Notes arrive on the
// worker thread; the counts are read once the pool is idle.
class CCheckNoteCounter : public CNoteReceiver
{
public:
    void SendNote(const CProgressNote& note) override;
    void PostNote(const CProgressNote& note) override;
    void ShowMessage(const std::string& text) override;
    void ReportFailure(const std::string& text) override;

    // Deletion-log lines sent (one per message selected).
    int LogLines() const;
    // Messages the deletion notes reported as deleted on the server.
    int DeletedMessages() const;
    // The message count of the first mailbox note (what the listing found),
    // -1 before one came.
    int ListedMessages() const;
    // Connected and disconnected session lines.
    int SessionsOpened() const;
    int SessionsClosed() const;
    // The first message box or failure text, empty when there was none.
    std::string FirstMessage() const;

private:
    void Count(const CProgressNote& note);

    mutable std::mutex m_lock;
    int m_nLogLines = 0;
    int m_nDeleted = 0;
    int m_nListed = -1;
    int m_nOpened = 0;
    int m_nClosed = 0;
    std::string m_strFirstMessage;
};
