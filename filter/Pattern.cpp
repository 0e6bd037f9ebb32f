#include "filter/Pattern.h"

#include "filter/CompiledRegex.h"
#include "filter/FoldCase.h"
#include "filter/RequiredLiterals.h"

#include <algorithm>

namespace {

CRequiredLiterals Required(const std::string& expression, bool ignoreCase)
{
    CRequiredLiterals required = RequiredLiterals(expression);
    if (ignoreCase)
        std::transform(required.m_anyOf.begin(), required.m_anyOf.end(), required.m_anyOf.begin(), LowerAscii);
    return required;
}

} // namespace

CPattern::CPattern(const std::string& expression, bool ignoreCase)
    : m_bEmpty(expression.c_str()[0] == '\0'), m_bIgnoreCase(ignoreCase)
{
    if (m_bEmpty)
        return;
    // The prefilter reads the text Boost compiled, so that both see the
    // same expression.
    CCompiledRegex compiled = CompileRegex(expression.c_str(), ignoreCase);
    m_regex = std::move(compiled.m_regex);
    if (!m_regex)
        return;
    m_text = std::move(compiled.m_text);
    m_bAscii = IsAsciiText(m_text);
    m_required = Required(m_text, ignoreCase);
}

CPattern::Result CPattern::Search(CSearchText& text) const
{
    if (m_bEmpty)
        return Result::notFound;
    if (!m_regex)
        return Result::failed;
    if (text.IsDecoded() && !(m_bAscii && text.IsAscii()))
        return SearchUnicode(text);
    return SearchBytes(text, true);
}

CPattern::Result CPattern::SearchBytes(CSearchText& text, bool prefilter) const
{
    if (prefilter) {
        if (!HoldsRequiredText(text))
            return Result::notFound;
        // A plain text is found exactly where it occurs: no search needed.
        if (m_required.m_bPlain)
            return Result::found;
    }
    const std::string_view searched = text.Get();
    try {
        const char* const begin = searched.data();
        return boost::regex_search(begin, begin + searched.size(), *m_regex) ? Result::found : Result::notFound;
    } catch (const std::exception&) {
        // Boost gives up on searches that would take too long.
        return Result::failed;
    }
}

CPattern::Result CPattern::SearchUnicode(CSearchText& text) const
{
    if (!m_unicode)
        m_unicode.emplace(m_text, m_bIgnoreCase);
    // The required texts of the byte reading hold for the characters only
    // when the expression is ASCII; and a decoded text's lower-case copy
    // is folded, which the byte search's do not match.
    if (!m_unicode->IsCompiled())
        return SearchBytes(text, false);
    if (m_bAscii) {
        if (!HoldsRequiredText(text))
            return Result::notFound;
        if (m_required.m_bPlain)
            return Result::found;
    }
    const std::optional<bool> found = m_unicode->Search(text.GetCharacters());
    if (!found)
        return Result::failed;
    return *found ? Result::found : Result::notFound;
}

bool CPattern::HoldsRequiredText(CSearchText& text) const
{
    if (m_required.m_anyOf.empty())
        return true;
    const auto& anyOf = m_required.m_anyOf;
    return std::any_of(anyOf.begin(), anyOf.end(), [this, &text](const std::string& required) {
        return text.Contains(required, m_bIgnoreCase);
    });
}
