// Any bytes compiled as a user's expression through CompileRegex, ignoring
// case or not, and, where it compiles, searched in any text the way the
// rules search: the bytes with boost::regex and, where the text is UTF-8,
// its characters (each a 32-bit value) with boost::u32regex compiled from
// the same text. Every input must finish within the per-input time limit:
// Boost 1.74 searches some expressions for ever ((*SKIP) with, or (*ACCEPT)
// inside, a look-around, an atomic group or a possessive repeat, as the
// bytes or as ICU's characters read the text), and none of them may reach a
// search; an expression that does not compile says why.
//
// The characters are not searched through the UTF-8 bytes: there Boost's
// bound on backtracking is a hundred million steps whatever the lengths
// (seconds, even for "(*SKIP)3" in "ab"), which a time limit cannot tell
// from a search that never ends.
//
// Input: one byte of settings (bit 0: ignore case), then the expression up
// to the first NUL, then the text.

#include "filter/CompiledRegex.h"
#include "filter/UnicodeRegex.h"

#include <boost/regex.hpp>
#include <boost/regex/icu.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Longer expressions and texts give the searches nothing new, only time:
// Boost's bound on backtracking grows with the length of the text times
// the square of the expression's.
constexpr std::size_t kMaxExpression = 128;
constexpr std::size_t kMaxText = 64;

using CUtf8Characters = boost::u8_to_u32_iterator<std::string::const_iterator, UChar32>;

void Check(bool holds, const char* what, const std::string& expression, const std::string& text)
{
    if (holds)
        return;
    std::fprintf(stderr, "FuzzRegexSearch: %s: \"%s\" in \"%s\"\n", what, expression.c_str(), text.c_str());
    std::abort();
}

// Runs a search to its end, or until Boost gives up on one that would take
// too long.
template <class Search>
void RunSearch(Search search)
{
    try {
        search();
    } catch (const std::exception&) {
    }
}

// The characters of text, none when it is not UTF-8 as Boost reads it.
std::optional<std::vector<UChar32>> Characters(const std::string& text)
{
    try {
        return std::vector<UChar32>(CUtf8Characters(text.begin(), text.begin(), text.end()),
                                    CUtf8Characters(text.end(), text.begin(), text.end()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<boost::u32regex> CompileCharacters(const std::string& text, bool ignoreCase)
{
    try {
        const std::optional<std::vector<std::int32_t>> characters = CUnicodeRegex::ExpressionCharacters(text);
        if (!characters)
            return std::nullopt;
        const UChar32* const first = characters->data();
        return boost::make_u32regex(first, first + characters->size() - 1,
                                    ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SearchCharacters(const CCompiledRegex& compiled, bool ignoreCase, const std::string& text)
{
    const std::optional<std::vector<UChar32>> characters = Characters(text);
    if (!characters)
        return;
    const std::optional<boost::u32regex> regex = CompileCharacters(compiled.m_text, ignoreCase);
    if (!regex)
        return;
    const UChar32* const begin = characters->data();
    RunSearch([&] { return boost::u32regex_search(begin, begin + characters->size(), *regex); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool ignoreCase = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.find('\0');
    if (split == std::string_view::npos || split > kMaxExpression || rest.size() - split - 1 > kMaxText)
        return 0;
    const std::string expression(rest.substr(0, split));
    const std::string text(rest.substr(split + 1));

    const CCompiledRegex compiled = CompileRegex(expression, ignoreCase);
    if (!compiled.m_regex) {
        Check(!compiled.m_error.empty(), "no reason for a failure", expression, text);
        return 0;
    }
    RunSearch([&] { return boost::regex_search(text.data(), text.data() + text.size(), *compiled.m_regex); });
    SearchCharacters(compiled, ignoreCase, text);
    return 0;
}
