#pragma once

#include "storage/MessageRule.h"

#include <cstdint>
#include <span>

struct CAccount;

// A rule as the benchmarks write it down: a title and up to three enabled
// conditions. A text condition reads value; SIZE reads number as KB, DATE
// as days.
struct CRuleOutline
{
    struct Condition
    {
        ERuleCondition field = ERuleCondition::none;
        std::uint8_t op = 0;
        std::uint32_t flags = 0;
        const char* value = "";
        std::int32_t number = 0;
    };

    // The match modes as the rule editor stores them, with Match Case added
    // where a rule asks for it.
    static constexpr std::uint32_t kNormal = COND_NORMAL;
    static constexpr std::uint32_t kWild = COND_WILDCARDS;
    static constexpr std::uint32_t kRegex = COND_REGEX;
    static constexpr std::uint32_t kCase = COND_MATCHCASE;

    const char* title;
    Condition conditions[3];
};

// The rules, created for account (its last rule number advances) in the
// order of outlines.
CRuleList MakeOutlinedRules(CAccount& account, std::span<const CRuleOutline> outlines);
