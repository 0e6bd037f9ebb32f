#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>

class CFilterContext;
class CMailHeader;

// The judgement of one message: whether it is selected for deletion, and
// why ("Black Listed", "Filtered List" or the matching rule's title).
struct CMessageVerdict
{
    bool m_bDelete = false;
    std::string m_strReason; // empty when the message stays
};

inline constexpr const char* kReasonBlackListed = "Black Listed";
inline constexpr const char* kReasonFilteredList = "Filtered List";

// Where the body of a message comes from when judging needs it: called at
// most once per message, and only when a test actually reads the body.
using CBodySource = std::function<std::string()>;

// Judges a message: a white-listed sender stays; then the black list, the
// filter list (Subject, then body) and the rules in order, the first hit
// deciding. Never fails: what cannot be tested does not match, and a rule
// with a FROM, TO, SUBJECT or DATE condition never holds on a header that
// could not be read (the lists never match its empty texts). The body is
// the header's message text, or what bodySource gives when there is one.
// Every text test and list reads a text's raw bytes and its decoded view
// (the header's decoded fields; the body decoded by CMimeTextDecoder once,
// when a test first reads it), and holds when it holds on either.
CMessageVerdict EvaluateMessage(CFilterContext& context, const CMailHeader& header, const CBodySource& bodySource = {});
// The SIZE test: sizeKB below, above or equal to valueKB for OP_LESS,
// OP_GREATER, OP_EQUALS; false for any other code.
bool CompareSize(std::int32_t sizeKB, int op, std::int32_t valueKB);
// The current local date at 00:00.
CDateTime GetToday();
// The DATE test on the age of date: today (at 00:00) minus date in whole
// days, cut toward zero. OP_LESS "Older than": age above 0 and above days;
// OP_GREATER "Future date more than": age below 0 and more than days
// ahead; OP_EQUALS: age 0 (days not consulted); OP_INVALID: the date is
// invalid. An invalid date fails every code but OP_INVALID.
bool CompareDate(const CDateTime& date, int op, std::int32_t days, const CDateTime& today = GetToday());
