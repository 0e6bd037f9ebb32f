#pragma once

#include "filter/TextFile.h"
#include "storage/MessageRule.h"

struct CAccount;

// What the check benchmark's account filters with: the kind of rule set a
// careful user keeps against spam in a business mailbox. Fifty active rules
// over From, To (with CC), Subject and the body, in all three match modes,
// some with Match Case, using all four text operators; a black list, a
// white list and a keyword list of a few entries each.
//
// None of it selects a message of the sample mailbox (SampleMailbox.h):
// every rule has at least one condition that no sample message satisfies.
// A check therefore deletes nothing, and the mailbox stays the same from
// one round to the next.

// How many of the rules search the body of every message before they fail
// (the other body tests sit behind a header test that fails first).
inline constexpr int kRulesSearchingEveryBody = 9;

// The rules, created for account (its last rule number advances), in the
// order they are tried.
CRuleList MakeCheckBenchRules(CAccount& account);
// The entries of the account's list of that kind (kBlackList, kWhiteList,
// kFilterList), lower case as the list editor writes them.
CStringArray CheckBenchListEntries(char kind);
