#pragma once

#include "platform/ProgressNote.h"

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
};
