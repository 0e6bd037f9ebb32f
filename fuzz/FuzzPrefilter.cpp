// A text condition judged the way a check judges it (the texts a match
// requires looked for first, on their own and through a literal set as for
// bodies, Boost only when they occur) against a plain Boost search of the
// same expression with the same flags, a failure counting as no match. The
// two must agree on every value and text.
//
// Input: one byte of settings (bits 0-1 the mode: Normal, Wildcards,
// Regular Expression twice; bit 2 "Is" instead of "Contains"; bit 3 Match
// Case), then the value up to the first NUL, then the text.

#include "filter/CompiledRegex.h"
#include "filter/LiteralSet.h"
#include "filter/Pattern.h"
#include "filter/PatternMatch.h"
#include "filter/SearchText.h"
#include "filter/TextCondition.h"
#include "storage/MessageRule.h"

#include <boost/regex.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Longer values and texts give the readers nothing new, only search time:
// Boost's bound on backtracking grows with both.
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
    const std::uint32_t matchCase = (settings & 8) != 0 ? static_cast<std::uint32_t>(COND_MATCHCASE) : 0U;
    return Condition{op, COND_ENABLED | ModeFlag(settings) | matchCase, std::string(value)};
}

// Whether Boost, searching the whole text (up to its first NUL) for the
// expression the condition searches, compiled as every expression is
// (CompileRegex), finds it; an expression that does not compile and a
// search that gives up find nothing.
bool PlainBoostFinds(const std::string& expression, bool matchCase, std::string_view text)
{
    if (expression.empty())
        return false;
    const std::string_view searched = text.substr(0, text.find('\0'));
    const CCompiledRegex compiled = CompileRegex(expression, !matchCase);
    if (!compiled.m_regex)
        return false;
    try {
        return boost::regex_search(searched.begin(), searched.end(), *compiled.m_regex);
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<CLiteralSet::CEntry> RequiredEntries(const CPattern& pattern)
{
    std::vector<CLiteralSet::CEntry> entries;
    for (const std::string& required : pattern.GetRequiredTexts())
        entries.emplace_back(required, pattern.IgnoresCase());
    return entries;
}

void Require(bool holds, const Condition& condition, std::string_view text)
{
    if (holds)
        return;
    std::fprintf(stderr,
                 "FuzzPrefilter: verdict differs from plain Boost for value '%s' (flags %#x, op %d) on %zu bytes\n",
                 condition.value.c_str(), condition.flags, condition.op, text.size());
    __builtin_trap();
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
    const std::string_view text = rest.substr(split + 1);
    if (condition.value.size() > kMaxValue || text.size() > kMaxText)
        return 0;
    std::string expression = condition.value;
    PreparePattern(expression, condition.op, condition.flags);

    const bool matchCase = (condition.flags & COND_MATCHCASE) != 0;
    const bool expected = !text.empty() && PlainBoostFinds(expression, matchCase, text);
    const CTextCondition compiled(condition.op, condition.flags, condition.value);
    const CLiteralSet literals(RequiredEntries(compiled.GetPattern()));
    for (const bool throughLiteralSet : {false, true}) {
        CSearchText searched(text);
        if (throughLiteralSet)
            searched.SetLiterals(&literals);
        Require(compiled.Test(searched) == expected, condition, text);
    }
    return 0;
}
