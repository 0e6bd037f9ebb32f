/*
 * Keeps every note, message and failure handed to the receiver, all under the one m_lock, so
 * threads delivering them and a test reading them never touch a vector at once; SendNote and
 * PostNote differ only in the sent flag they store.
 */
#include "tests/support/RecordingNoteReceiver.h"

void CRecordingNoteReceiver::SendNote(const CProgressNote& note)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back({note, true});
}

void CRecordingNoteReceiver::PostNote(const CProgressNote& note)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back({note, false});
}

std::vector<CRecordingNoteReceiver::Entry> CRecordingNoteReceiver::Entries()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy made under the lock, so notes recorded later never change what the caller
    // holds.
    return m_entries;
}

void CRecordingNoteReceiver::ShowMessage(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.push_back(text);
}

void CRecordingNoteReceiver::ReportFailure(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_failures.push_back(text);
}

std::vector<std::string> CRecordingNoteReceiver::Failures()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failures;
}

std::vector<std::string> CRecordingNoteReceiver::Messages()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}
