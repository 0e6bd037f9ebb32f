#pragma once

#include "platform/NoteReceiver.h"
#include "storage/Account.h"

#include <mutex>
#include <ostream>

// The headless front end's answer to progress notes: what the desktop
// window would log goes to the log file and to standard output, status
// texts become one updating line on a terminal, message boxes and failed
// checks become lines on standard error, and a changed account is saved. A dry run writes no
// file and shows each deletion line as "Would delete: ...".
class CConsoleNoteReceiver : public CNoteReceiver
{
public:
    CConsoleNoteReceiver(CAccountList& accounts, std::ostream& out, std::ostream& err, bool statusLine, bool dryRun);

    void SendNote(const CProgressNote& note) override;
    void PostNote(const CProgressNote& note) override;
    void ShowMessage(const std::string& text) override;
    void ReportFailure(const std::string& text) override;

    // Checks that ended without ever connecting.
    int FailedConnections();
    // Checks that connected but failed.
    int FailedChecks();
    // Ends the status line, if one is shown.
    void FinishStatusLine();

private:
    void Handle(const CProgressNote& note);
    void Log(const CProgressNote& note, const std::string& text);
    void ClearStatus();
    void TrackConnection(const CProgressNote& note);

    CAccountList& m_accounts;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_bStatusLine;
    bool m_bDryRun;
    bool m_bStatusShown = false;
    bool m_bJobConnected = false;
    int m_nFailedChecks = 0;
    int m_nFailedConnections = 0;
    std::mutex m_lock;
};
