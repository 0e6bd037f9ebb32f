#pragma once

#include "platform/DateTime.h"
#include "platform/ProgressNote.h"

#include <optional>
#include <string>

// What a front end does with one progress note: the status text, the text
// for the session log, and which refreshes it asks for. Both the desktop
// window and the headless command go through here, so the texts live in
// one place.
struct CNoteAction
{
    std::optional<std::string> m_strStatus; // for the status line
    std::optional<std::string> m_strLog;    // to append to the log, as is
    bool m_bSaveAccounts = false;           // save the accounts database, show the account
    bool m_bRefreshControls = false;        // enable the controls anew
    int m_nListedCount = 0;                 // the message count that goes with a refresh

    // The action for a note at time now (the time of the session lines).
    // Unknown kinds give an action that does nothing.
    static CNoteAction Interpret(const CProgressNote& note, const CDateTime& now);
};

// The log's time format, also that of dates in the deletion log.
inline constexpr const char* kLogTimeFormat = "%m/%d/%Y %I:%M %p";
