#pragma once

#include "engine/JobParams.h"
#include "mail/MailHeader.h"

#include <string>

// The deletion-log line of a selected message, line feed included.
std::string DeletionLogLine(const CMailHeader& header, const std::string& reason);

// One whole check of the job's account on the calling (worker) thread:
// connect (a failed connection is shown unless the job is quiet, and tried
// once more), fetch every header, judge each message against the account's
// lists and rules (downloading it whole only when a test reads its body)
// with one log line per selected message, delete the
// selected messages from the last to the first, fill the list, log out and
// store the remaining count and size in the account. A dry run deletes
// nothing on the server.
void RunCheck(CJobParams& params);
