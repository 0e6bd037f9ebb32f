#include "filter/TextCondition.h"

#include "filter/PatternMatch.h"
#include "storage/MessageRule.h"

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
    return Holds(result == CPattern::Result::found);
}

bool CTextCondition::Test(CTextViews& views) const
{
    if (!IsTextOperator(m_nOp))
        return false;
    // Alike views of ASCII are searched alike by an ASCII expression.
    const bool readDecoded = !(m_pattern.IsAscii() && views.AreAlike());
    bool searched = false;
    bool failed = false;
    for (CSearchText* text : {&views.Raw(), readDecoded ? &views.Decoded() : nullptr}) {
        if (text == nullptr || text->IsEmpty())
            continue;
        const CPattern::Result result = m_pattern.Search(*text);
        if (result == CPattern::Result::found)
            return Holds(true);
        searched = true;
        failed = failed || result == CPattern::Result::failed;
    }
    // As for one text: a failed search lets no operator hold.
    return searched && !failed && Holds(false);
}

bool CTextCondition::Holds(bool found) const
{
    return m_nOp == OP_IS || m_nOp == OP_CONTAINS ? found : !found;
}
