#pragma once

#include "storage/MessageRule.h"

struct CAccount;

// What the check benchmark's second account filters with: fifty active rules
// that read the header alone (From, To with CC, Subject, the size LIST
// gives and the Date field), in all three match modes, some with Match
// Case, using all four text operators and every SIZE and DATE operator. No
// rule has a BODY condition, so judging never needs a message's text.
//
// None of them selects a message of the sample mailbox (SampleMailbox.h),
// nor the one very large sample message the benchmark adds to it: every
// rule has at least one condition that none of them satisfies.

// The rules, created for account (its last rule number advances), in the
// order they are tried.
CRuleList MakeHeaderOnlyBenchRules(CAccount& account);
