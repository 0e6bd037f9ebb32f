#pragma once

#include "engine/JobParams.h"

// Ends a listing or a check: unless the job is quiet, the list is refilled
// with the mailbox's messages that stay (records marked -1 get no row; a
// walk cut short by cancelling leaves the list empty and the totals 0
// messages and 1 KB); the account gets the time now and the totals; then
// the notes 2, 3 and 6 are sent.
void FillMessageList(CJobParams& params);
