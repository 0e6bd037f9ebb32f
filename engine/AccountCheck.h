#pragma once

#include "engine/JobParams.h"
#include "mail/MailHeader.h"

#include <string>

// The deletion-log line of a selected message, line feed included. Header
// texts are the decoded ones, made showable (no control characters, cut at
// kLogFieldLimit).
std::string DeletionLogLine(const CMailHeader& header, const std::string& reason);
// The line that replaces it in meaning when the server refused the DELE:
// "Refused:" first, the server's reply last.
std::string RefusalLogLine(const CMailHeader& header, const std::string& reason, const std::string& reply);

// One whole check of the job's account on the calling (worker) thread:
// connect (a failed connection is shown unless the job is quiet, and tried
// once more), fetch every header, judge each message against the account's
// lists and rules (downloading it whole only when a test reads its body)
// with one log line per selected message, delete the
// selected messages from the last to the first, fill the list, log out and
// store the remaining count and size in the account. A dry run deletes
// nothing on the server. A check whose session breaks off (or whose server
// refuses a deletion or leaves QUIT unanswered) is reported as failed, and
// the log says which logged deletions were not carried out; a broken session
// never gets another command, so nothing it selected is deleted.
void RunCheck(CJobParams& params);
