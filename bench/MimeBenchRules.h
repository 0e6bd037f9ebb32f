#pragma once

#include "storage/MessageRule.h"

struct CAccount;

// What the check benchmark's account filters its MIME mailbox
// (MimeSampleMailbox.h) with: fifty active rules that all read the body of
// every message, the way a user writes them against spam he reads in
// newsletters and HTML mail: plain texts, wildcards and regular
// expressions, in English, German, French, Japanese, Russian and Greek,
// most without Match Case, some with. Every one of them searches both the
// raw and the decoded body of every message, and none selects a message:
// the spam texts occur nowhere, and the texts a rule says must be missing
// ("Does not contain", "Is not") are in the footer every message has.

// The rules, created for account (its last rule number advances), in the
// order they are tried.
CRuleList MakeMimeBenchRules(CAccount& account);
