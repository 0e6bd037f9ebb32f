// Any bytes compiled as a user's expression through CompileRegex, ignoring
// case or not. Beyond finishing within the per-input time limit (Boost
// 1.74 spins for ever on some texts; none of them may reach it):
// - a compiled expression was given exactly the text DefuseExpression
//   makes, and one that does not compile says why;
// - where Boost itself is sure to finish (no "+" right before a comment
//   group, white space aside), the text given to Boost means what the
//   expression means: both compile or neither (the expression as typed
//   counting as not compiling where Boost might search it for ever,
//   SearchMayNotEnd and CharacterSearchMayNotEnd), with the same number of
//   groups, and a search of a few texts gives the same answer.
//
// Input: one byte of settings (bit 0: ignore case), then the expression.

#include "filter/CompiledRegex.h"

#include <boost/regex.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Longer expressions give the reading nothing new, only compile time.
constexpr std::size_t kMaxExpression = 256;
// Boost's bound on backtracking grows with the square of the text: short
// texts keep a hopeless search within the time limit under the sanitizers.
constexpr std::size_t kMaxSearched = 32;
// White space in extended mode as the bytes or ICU's characters may read
// it: classic white space, the separators 0x1C-0x1F, anything beyond ASCII.
constexpr std::string_view kWideSpace = " \t\n\v\f\r\x1c\x1d\x1e\x1f";

void Check(bool holds, const char* what, std::string_view expression)
{
    if (holds)
        return;
    std::fprintf(stderr, "FuzzRegexCompile: %s: \"%.*s\"\n", what, static_cast<int>(expression.size()),
                 expression.data());
    std::abort();
}

bool MayBeSpace(char c)
{
    return kWideSpace.find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 0x80;
}

// Whether Boost compiles expression as it stands without spinning, read as
// bytes or as characters: it only spins on a comment group right after a
// possessive repeat's "+" (white space between them in extended mode).
bool BoostFinishesAsTyped(std::string_view expression)
{
    for (std::size_t plus = expression.find('+'); plus != std::string_view::npos;
         plus = expression.find('+', plus + 1)) {
        std::size_t next = plus + 1;
        while (next < expression.size() && MayBeSpace(expression[next]))
            ++next;
        if (expression.substr(next, 3) == "(?#")
            return false;
    }
    return true;
}

std::optional<boost::regex> CompileAsTyped(const std::string& expression, bool ignoreCase)
{
    try {
        boost::regex regex;
        regex.imbue(std::locale::classic());
        regex.assign(expression, ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
        return regex;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

enum class Answer { found, notFound, gaveUp };

Answer Search(const std::string& text, const boost::regex& regex)
{
    try {
        return boost::regex_search(text, regex) ? Answer::found : Answer::notFound;
    } catch (const std::exception&) {
        return Answer::gaveUp;
    }
}

void CompareWithBoostAsTyped(const std::string& expression, bool ignoreCase, const CCompiledRegex& compiled)
{
    std::optional<boost::regex> typed = CompileAsTyped(expression, ignoreCase);
    if (typed && (SearchMayNotEnd(*typed) || CharacterSearchMayNotEnd(compiled.m_text, ignoreCase)))
        typed.reset();
    Check(typed.has_value() == compiled.m_regex.has_value(), "compiles otherwise than typed", expression);
    if (!typed)
        return;
    Check(typed->mark_count() == compiled.m_regex->mark_count(), "other groups than typed", expression);
    // The expression's own characters, so that a comment read where Boost
    // reads something else shows.
    for (const std::string& text : {expression.substr(0, kMaxSearched), std::string("aab xyz QE\\ (?#x) #\n AB]")}) {
        Check(Search(text, *typed) == Search(text, *compiled.m_regex), "searches otherwise than typed", expression);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size - 1 > kMaxExpression)
        return 0;
    const bool ignoreCase = (data[0] & 1) != 0;
    const std::string expression(reinterpret_cast<const char*>(data) + 1, size - 1);

    const CCompiledRegex compiled = CompileRegex(expression, ignoreCase);
    const std::optional<std::string> defused = DefuseExpression(expression);
    if (compiled.m_regex) {
        Check(defused.has_value() && compiled.m_text == *defused, "compiled other text than defused", expression);
    } else {
        Check(!compiled.m_error.empty(), "no reason for a failure", expression);
    }
    if (BoostFinishesAsTyped(expression))
        CompareWithBoostAsTyped(expression, ignoreCase, compiled);
    return 0;
}
