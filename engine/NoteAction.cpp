/*
 * Maps each progress note kind to a CNoteAction: status text, log text, or the refresh and save
 * flags. Counts are formatted through a bounded snprintf helper. Session events become timestamped
 * log lines, chosen by the note's text and value. Mailbox stats tell a count, a cancelled check
 * and an empty mailbox apart.
 */
#include "engine/NoteAction.h"

#include "engine/Cancellation.h"

#include <cstdio>

namespace {

std::string Printf(const char* format, int first, int second)
{
    // Longer results are cut by snprintf to 127 characters plus the terminator.
    char text[128];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

std::string SessionLine(const CProgressNote& note, const CDateTime& now)
{
    // A note without a title gives an empty line. An unknown event value does too, and it still
    // sets m_strLog to an empty string.
    if (!note.m_strText)
        return {};
    const std::string& title = *note.m_strText;
    const std::string time = now.Format(kLogTimeFormat);
    switch (note.m_nValue) {
    case PN_EVENT_CONNECTED:
        return "\nConnected to '" + title + "' at " + time + " \n";
    case PN_EVENT_DISCONNECTED:
        return "Disconnected from '" + title + "' at " + time + "\n";
    case PN_EVENT_CANCELLED:
        return "Message check for '" + title + "' was cancelled \n";
    default:
        return {};
    }
}

void MailboxStats(const CProgressNote& note, CNoteAction& action)
{
    // Example: value 12 and lParam 340 give the status and log text "Mailbox has 12 messages using
    // 340 KB".
    if (note.m_nValue != 0) {
        const std::string text = Printf("Mailbox has %d messages using %d KB", note.m_nValue, note.m_lParam);
        action.m_strStatus = text;
        action.m_strLog = text + "\n";
        return;
    }
    // Only a zero count reaches this point. The cut-short totals show "Cancelled!!" in the status
    // and write nothing to the log.
    if (CCancellation::IsCutShort(note.m_nValue, note.m_lParam)) {
        action.m_strStatus = "Cancelled!!";
        return;
    }
    const std::string text = "No mails waiting for you on the POP3 server";
    action.m_strStatus = text;
    action.m_strLog = text + "\n";
}

} // namespace

CNoteAction CNoteAction::Interpret(const CProgressNote& note, const CDateTime& now)
{
    CNoteAction action;
    switch (note.m_nKind) {
    case PN_GET_PROGRESS:
        action.m_strStatus = Printf("Get %d of %d messages ", note.m_nValue, note.m_lParam);
        break;
    case PN_MAILBOX_STATS:
        MailboxStats(note, action);
        break;
    case PN_ACCOUNT_UPDATED:
        action.m_bSaveAccounts = true;
        break;
    case PN_SESSION_EVENT:
        action.m_strLog = SessionLine(note, now);
        break;
    case PN_DELETED:
        // The deleted count travels in m_lParam, and the 0 fills the unused second argument.
        action.m_strLog = Printf("Deleted %d message(s)\n", note.m_lParam, 0);
        break;
    case PN_STATE_CHANGED:
        action.m_bRefreshControls = true;
        // This is the -1 that SubmitJob and Cancel send, or the count that FillMessageList sends.
        action.m_nListedCount = note.m_lParam;
        break;
    case PN_LOG_TEXT:
        if (note.m_strText)
            action.m_strLog = *note.m_strText;
        break;
    case PN_CHECK_PROGRESS:
        action.m_strStatus = Printf("Check %d of %d messages ", note.m_nValue, note.m_lParam);
        break;
    default:
        break;
    }
    return action;
}
