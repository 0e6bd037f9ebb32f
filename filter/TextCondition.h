#pragma once

#include "filter/Pattern.h"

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

    const CPattern& GetPattern() const { return m_pattern; }

private:
    int m_nOp;
    CPattern m_pattern;
};
