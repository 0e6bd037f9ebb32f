#include "filter/Pattern.h"

#include "filter/CompiledRegex.h"
#include "filter/FoldCase.h"
#include "filter/RequiredLiterals.h"
#include "mail/Utf8Text.h"

#include <algorithm>

namespace {

using CaseFolder = std::string (*)(std::string_view);

// The required texts in the form a search compares them in: folded by
// fold when case is ignored.
CRequiredLiterals Folded(CRequiredLiterals required, bool ignoreCase, CaseFolder fold)
{
    if (!ignoreCase)
        return required;
    std::transform(required.m_anyOf.begin(), required.m_anyOf.end(), required.m_anyOf.begin(), fold);
    for (auto& further : required.m_further)
        std::transform(further.begin(), further.end(), further.begin(), fold);
    return required;
}

// Whether the required texts that the byte reading finds also hold for the
// characters: they do when the expression is well-formed UTF-8 and no
// repeat follows a character of several bytes (read byte by byte, "ä?"
// would make only the last byte of "ä" optional). Every other piece that
// the reading accepts is a whole character or matches no fixed text.
bool RequirementsHoldForCharacters(std::string_view expression)
{
    if (!CUtf8Text::IsValid(expression))
        return false;
    constexpr std::string_view kRepeats = "?*+{";
    for (std::size_t i = 0; i + 1 < expression.size(); ++i) {
        const bool severalBytes = static_cast<unsigned char>(expression[i]) >= 0x80;
        if (severalBytes && kRepeats.find(expression[i + 1]) != std::string_view::npos)
            return false;
    }
    return true;
}

bool HoldsAnyOf(CSearchText& text, const std::vector<std::string>& anyOf, bool ignoreCase)
{
    return std::any_of(anyOf.begin(), anyOf.end(), [&text, ignoreCase](const std::string& required) {
        return text.Contains(required, ignoreCase);
    });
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
    const CRequiredLiterals required = RequiredLiterals(m_text);
    m_required = Folded(required, ignoreCase, LowerAscii);
    if (RequirementsHoldForCharacters(m_text))
        m_characterRequired = Folded(required, ignoreCase, FoldCase);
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
        if (!HoldsRequiredText(text, m_required))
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
    // A decoded text's lower-case copy is folded: the required texts are
    // asked in their folded form (RequirementsHoldForCharacters).
    if (!m_unicode->IsCompiled())
        return SearchBytes(text, false);
    if (m_characterRequired) {
        if (!HoldsRequiredText(text, *m_characterRequired))
            return Result::notFound;
        if (m_characterRequired->m_bPlain)
            return Result::found;
    }
    const std::optional<bool> found = text.Get().size() <= CSearchText::kCharacterCopyLimit
                                          ? m_unicode->Search(text.GetCharacters())
                                          : m_unicode->Search(text.Get());
    if (!found)
        return Result::failed;
    return *found ? Result::found : Result::notFound;
}

bool CPattern::HoldsRequiredText(CSearchText& text, const CRequiredLiterals& required) const
{
    if (required.m_anyOf.empty())
        return true;
    if (!HoldsAnyOf(text, required.m_anyOf, m_bIgnoreCase))
        return false;
    return std::all_of(
        required.m_further.begin(), required.m_further.end(),
        [this, &text](const std::vector<std::string>& anyOf) { return HoldsAnyOf(text, anyOf, m_bIgnoreCase); });
}
