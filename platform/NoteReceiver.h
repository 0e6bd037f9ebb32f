#pragma once

#include "platform/ProgressNote.h"

#include <string>

// Where progress notes go: the main window in the desktop program, the
// console in the headless one, a recorder in tests.
class CNoteReceiver
{
public:
    virtual ~CNoteReceiver() = default;

    // Delivers the note and returns only once it has been handled.
    virtual void SendNote(const CProgressNote& note) = 0;
    // Queues a copy of the note and returns at once; the receiver handles
    // the copy later, as it was when posted.
    virtual void PostNote(const CProgressNote& note) = 0;
    // Tells the user something that needs an answer of OK (a message box);
    // returns once the user has seen it.
    virtual void ShowMessage(const std::string& text) = 0;
    // Tells the user that a check failed, where failures are shown (the
    // status bar, standard error) and counted; returns once handled. The
    // text names the check and the reason, and is fit to be shown.
    virtual void ReportFailure(const std::string& text) = 0;
};
