// A text condition judged on the decoded view of a text the way a check
// judges it (the texts a match requires looked for first, on their own and
// through a literal set as for bodies, in the case-folded copy where case
// is ignored; an expression of plain characters answered by them alone)
// against a plain Unicode search of the same expression on the same text,
// a failure counting as no match. The two must agree on every value and
// text. Where case counts and the expression changes no mode, the plain
// search must also agree with boost::u32regex_search.
//
// Input: one byte of settings (bits 0-1 the mode: Normal, Wildcards,
// Regular Expression twice; bit 2 "Is" instead of "Contains"; bit 3 Match
// Case), then the value up to the first NUL, then the text (UTF-8; what is
// ill-formed the decoded view replaces by U+FFFD).

#include "filter/CompiledRegex.h"
#include "filter/FoldCase.h"
#include "filter/LiteralSet.h"
#include "filter/Pattern.h"
#include "filter/PatternMatch.h"
#include "filter/SearchText.h"
#include "filter/TextCondition.h"
#include "filter/UnicodeRegex.h"
#include "storage/MessageRule.h"

#include <boost/regex/icu.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Longer values and texts give the readers nothing new, only search time.
constexpr std::size_t kMaxValue = 128;
constexpr std::size_t kMaxText = 512;

struct Condition
{
    int op;
    std::uint32_t flags;
    std::string value;
};

std::uint32_t ModeFlag(std::uint8_t settings)
{
    switch (settings & 3) {
    case 0:
        return COND_NORMAL;
    case 1:
        return COND_WILDCARDS;
    default:
        return COND_REGEX;
    }
}

Condition ReadCondition(std::uint8_t settings, std::string_view value)
{
    const int op = (settings & 4) != 0 ? OP_IS : OP_CONTAINS;
    const std::uint32_t matchCase = (settings & 8) != 0 ? COND_MATCHCASE : 0;
    return Condition{op, COND_ENABLED | ModeFlag(settings) | matchCase, std::string(value)};
}

// Expressions on which Boost 1.74 itself can search for ever: a
// backtracking verb next to an atomic group, a possessive repeat, a
// negative look-around, recursion or a subroutine call.
bool BoostMayLoop(std::string_view expression)
{
    const auto holds = [expression](std::string_view part) { return expression.find(part) != std::string_view::npos; };
    if (!holds("(*"))
        return false;
    for (const std::string_view part : {"(?>", "(?!", "(?<!", "++", "*+", "?+", "}+"}) {
        if (holds(part))
            return true;
    }
    constexpr std::string_view kCallMarks = "R&P+-0123456789";
    for (std::size_t group = expression.find("(?"); group != std::string_view::npos;
         group = expression.find("(?", group + 1)) {
        if (group + 2 < expression.size() && kCallMarks.find(expression[group + 2]) != std::string_view::npos)
            return true;
    }
    return false;
}

void Require(bool holds, const char* what, const Condition& condition, std::string_view text)
{
    if (holds)
        return;
    std::fprintf(stderr, "FuzzDecodedPrefilter: %s for value '%s' (flags %#x, op %d) on %zu bytes\n", what,
                 condition.value.c_str(), condition.flags, condition.op, text.size());
    __builtin_trap();
}

// Whether a plain search of the decoded view finds the expression: the
// Unicode search of the text Boost was given, or where text and expression
// are both ASCII (characters then being bytes) the byte search, as also
// where the Unicode reading does not compile. A failure finds nothing, and
// so does an empty expression.
bool PlainFinds(const CCompiledRegex& compiled, bool ignoreCase, std::string_view text)
{
    if (!compiled.m_regex || compiled.m_text.empty())
        return false;
    const CUnicodeRegex unicode(compiled.m_text, ignoreCase);
    try {
        if (!unicode.IsCompiled() || (IsAsciiText(text) && IsAsciiText(compiled.m_text)))
            return boost::regex_search(text.begin(), text.end(), *compiled.m_regex);
    } catch (const std::exception&) {
        return false;
    }
    return unicode.Search(Utf8Characters(text)).value_or(false);
}

// Where case counts and the expression changes no mode, the Unicode search
// is boost::u32regex_search's.
void CheckAgainstU32Regex(const CCompiledRegex& compiled, bool ignoreCase, std::string_view text,
                          const Condition& condition)
{
    if (ignoreCase || !compiled.m_regex || compiled.m_text.find("(?") != std::string::npos)
        return;
    const CUnicodeRegex unicode(compiled.m_text, false);
    if (!unicode.IsCompiled())
        return;
    const std::optional<bool> ours = unicode.Search(Utf8Characters(text));
    if (!ours)
        return;
    try {
        const std::optional<std::vector<std::int32_t>> characters =
            CUnicodeRegex::ExpressionCharacters(compiled.m_text);
        if (!characters)
            return;
        const UChar32* const first = characters->data();
        const boost::u32regex regex = boost::make_u32regex(first, first + characters->size() - 1, boost::regex::perl);
        Require(boost::u32regex_search(text.begin(), text.end(), regex) == *ours, "differs from u32regex_search",
                condition, text);
    } catch (const std::exception&) {
        // u32regex gives up where the search above did not: nothing to compare.
    }
}

std::vector<CLiteralSet::CEntry> RequiredEntries(const CPattern& pattern)
{
    std::vector<CLiteralSet::CEntry> entries;
    for (const std::string& required : pattern.GetRequiredTexts())
        entries.emplace_back(required, pattern.IgnoresCase());
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const Condition condition = ReadCondition(data[0], rest.substr(0, split));
    const std::string_view raw = rest.substr(split + 1);
    if (condition.value.size() > kMaxValue || raw.size() > kMaxText)
        return 0;
    std::string expression = condition.value;
    PreparePattern(expression, condition.op, condition.flags);
    if (BoostMayLoop(expression))
        return 0;

    const bool ignoreCase = (condition.flags & COND_MATCHCASE) == 0;
    const CCompiledRegex compiled = CompileRegex(expression, ignoreCase);
    // The decoded view searches the text made well-formed, up to its NUL.
    const CSearchText view(raw, ETextView::decoded);
    const std::string text(view.Get());
    const bool expected = !raw.empty() && PlainFinds(compiled, ignoreCase, text);
    CheckAgainstU32Regex(compiled, ignoreCase, text, condition);

    const CTextCondition tested(condition.op, condition.flags, condition.value);
    const CLiteralSet literals(RequiredEntries(tested.GetPattern()));
    for (const bool throughLiteralSet : {false, true}) {
        CSearchText searched(raw, ETextView::decoded);
        if (throughLiteralSet)
            searched.SetLiterals(&literals);
        Require(tested.Test(searched) == expected, "verdict differs from the plain search", condition, raw);
    }
    return 0;
}
