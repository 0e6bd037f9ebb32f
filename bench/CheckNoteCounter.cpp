/*
 * Counts the progress notes of a check for the benchmark. SendNote and PostNote both go through
 * Count, which tallies log lines, deletions, the first mailbox listing and session connects and
 * disconnects; ShowMessage and ReportFailure keep only the first text. Every getter takes the same
 * mutex as the writers.
 */
#include "bench/CheckNoteCounter.h"

void CCheckNoteCounter::SendNote(const CProgressNote& note)
{
    Count(note);
}

void CCheckNoteCounter::PostNote(const CProgressNote& note)
{
    Count(note);
}

void CCheckNoteCounter::ShowMessage(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The first text wins; an empty one becomes a placeholder, so a non-empty FirstMessage always
    // means a box came up.
    if (m_strFirstMessage.empty())
        m_strFirstMessage = text.empty() ? "(an empty message box)" : text;
}

void CCheckNoteCounter::ReportFailure(const std::string& text)
{
    // A failed check spoils the figures as a message box does.
    ShowMessage(text);
}

void CCheckNoteCounter::Count(const CProgressNote& note)
{
    std::lock_guard<std::mutex> guard(m_lock);
    switch (note.m_nKind) {
    case PN_LOG_TEXT:
        ++m_nLogLines;
        break;
    case PN_DELETED:
        // Adds the note's m_lParam, so one note can report several deletions.
        m_nDeleted += note.m_lParam;
        break;
    case PN_MAILBOX_STATS:
        // Only the first mailbox note counts: notes of 12 and then 11 leave 12.
        if (m_nListed < 0)
            m_nListed = note.m_nValue;
        break;
    case PN_SESSION_EVENT:
        // Other event values are ignored.
        if (note.m_nValue == PN_EVENT_CONNECTED)
            ++m_nOpened;
        else if (note.m_nValue == PN_EVENT_DISCONNECTED)
            ++m_nClosed;
        break;
    default:
        break;
    }
}

int CCheckNoteCounter::LogLines() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nLogLines;
}

int CCheckNoteCounter::DeletedMessages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nDeleted;
}

int CCheckNoteCounter::ListedMessages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nListed;
}

int CCheckNoteCounter::SessionsOpened() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nOpened;
}

int CCheckNoteCounter::SessionsClosed() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nClosed;
}

std::string CCheckNoteCounter::FirstMessage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strFirstMessage;
}
