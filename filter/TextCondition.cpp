#include "filter/TextCondition.h"

#include "filter/MessageRule.h"
#include "filter/PatternMatch.h"

namespace {

bool IsTextOperator(int op)
{
    return op == OP_IS || op == OP_ISNOT || op == OP_CONTAINS || op == OP_NOTCONTAINS;
}

std::string Prepared(std::string value, int op, std::uint32_t flags)
{
    PreparePattern(value, op, flags);
    return value;
}

} // namespace

CTextCondition::CTextCondition(int op, std::uint32_t flags, std::string value)
    : m_nOp(op), m_pattern(Prepared(std::move(value), op, flags), (flags & COND_MATCHCASE) == 0)
{
}

bool CTextCondition::Test(CSearchText& text) const
{
    if (text.IsEmpty() || !IsTextOperator(m_nOp))
        return false;
    const CPattern::Result result = m_pattern.Search(text);
    // A failed search says nothing about the text, so not even a negated
    // operator holds: one mistyped expression must not select every message.
    if (result == CPattern::Result::failed)
        return false;
    const bool found = result == CPattern::Result::found;
    return m_nOp == OP_IS || m_nOp == OP_CONTAINS ? found : !found;
}
