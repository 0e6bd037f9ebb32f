/*
 * Turns the scheduler's progress notes into console output, all under one mutex so that worker and
 * main threads never interleave writes. SendNote and PostNote both handle the note at once.
 * CNoteAction decides what the note means: log text goes to the log file and standard output, or
 * to standard output alone on a dry run. Status text overwrites one line on standard error, and an
 * account-save request writes the accounts database. ClearStatus erases the status line before any
 * other line is printed. Failure counters are read once the pool is idle.
 */
#include "cli/ConsoleNoteReceiver.h"

#include "engine/NoteAction.h"
#include "storage/Databases.h"
#include "storage/LogFile.h"
#include "storage/RecordFile.h"

namespace {

constexpr const char* kDeletedWord = "Delelted:";
constexpr const char* kWouldDelete = "Would delete: ";

} // namespace

CConsoleNoteReceiver::CConsoleNoteReceiver(CAccountList& accounts, std::ostream& out, std::ostream& err,
                                           bool statusLine, bool dryRun)
    : m_accounts(accounts), m_out(out), m_err(err), m_bStatusLine(statusLine), m_bDryRun(dryRun)
{
}

void CConsoleNoteReceiver::SendNote(const CProgressNote& note)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Handle(note);
}

void CConsoleNoteReceiver::PostNote(const CProgressNote& note)
{
    // Handled at once: the copy is this call's argument.
    std::lock_guard<std::mutex> guard(m_lock);
    Handle(note);
}

void CConsoleNoteReceiver::ShowMessage(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    ClearStatus();
    m_err << text << std::endl;
}

void CConsoleNoteReceiver::ReportFailure(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    ClearStatus();
    m_err << text << std::endl;
    ++m_nFailedChecks;
}

int CConsoleNoteReceiver::FailedChecks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFailedChecks;
}

int CConsoleNoteReceiver::FailedConnections()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFailedConnections;
}

void CConsoleNoteReceiver::FinishStatusLine()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ClearStatus();
}

void CConsoleNoteReceiver::Handle(const CProgressNote& note)
{
    TrackConnection(note);
    const CNoteAction action = CNoteAction::Interpret(note, CDateTime::Now());
    if (action.m_strLog)
        Log(note, *action.m_strLog);
    if (action.m_strStatus && m_bStatusLine) {
        // The carriage return goes back to column one and ESC [K erases the rest, so a shorter
        // status leaves no tail of the longer one before it.
        m_err << '\r' << *action.m_strStatus << "\033[K" << std::flush;
        m_bStatusShown = true;
    }
    // A dry run never saves accounts, matching its promise to write no file.
    if (action.m_bSaveAccounts && !m_bDryRun) {
        std::string error;
        if (!TransferAccounts(m_accounts, DB_SAVE, error)) {
            ClearStatus();
            m_err << error << std::endl;
        }
    }
}

void CConsoleNoteReceiver::Log(const CProgressNote& note, const std::string& text)
{
    ClearStatus();
    if (m_bDryRun) {
        // Only PN_LOG_TEXT lines that begin with the deletion word are rewritten. That word is
        // replaced by "Would delete: " and the rest is kept, while every other line is printed
        // unchanged.
        const bool deletion = note.m_nKind == PN_LOG_TEXT && text.rfind(kDeletedWord, 0) == 0;
        m_out << (deletion ? kWouldDelete + text.substr(std::string(kDeletedWord).size()) : text) << std::flush;
        return;
    }
    AppendToFile(GetLogPath(), text, true);
    m_out << text << std::flush;
}

void CConsoleNoteReceiver::ClearStatus()
{
    if (!m_bStatusShown)
        return;
    m_err << "\r\033[K" << std::flush;
    m_bStatusShown = false;
}

// A check that connected always reports its account as updated before it
// logs its disconnected line.
void CConsoleNoteReceiver::TrackConnection(const CProgressNote& note)
{
    // A connected event resets the flag and an account-updated note sets it. A disconnected event
    // arriving with the flag still clear counts as one failed connection.
    if (note.m_nKind == PN_ACCOUNT_UPDATED)
        m_bJobConnected = true;
    if (note.m_nKind != PN_SESSION_EVENT)
        return;
    if (note.m_nValue == PN_EVENT_CONNECTED)
        m_bJobConnected = false;
    if (note.m_nValue == PN_EVENT_DISCONNECTED && !m_bJobConnected)
        ++m_nFailedConnections;
}
