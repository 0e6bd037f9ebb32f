#pragma once

#include "filter/Pattern.h"
#include "filter/TextViews.h"

#include <cstdint>
#include <string>

// A text condition of a rule (operator, flag word, value) compiled once, for
// testing many texts: what a check keeps for each enabled text condition
// of its rules instead of compiling the value again for every message.
class CTextCondition
{
public:
    CTextCondition(int op, std::uint32_t flags, std::string value);

    // Whether the text satisfies the condition; the same as MatchText.
    bool Test(CSearchText& text) const;
    // Whether a message text satisfies it on its raw and decoded views:
    // "Is" and "Contains" when they hold on either view, "Is not" and "Does
    // not contain" when the value is found on neither. An empty view
    // satisfies nothing; when no view finds the value and the search
    // failed on one, the condition does not hold under any operator.
    bool Test(CTextViews& views) const;

    const CPattern& GetPattern() const { return m_pattern; }

private:
    bool Holds(bool found) const;

    int m_nOp;
    CPattern m_pattern;
};
