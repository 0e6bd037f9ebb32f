#include "filter/PatternMatch.h"

#include "filter/MessageRule.h"
#include "filter/RegexCache.h"

#include <string_view>

namespace {

// The characters with a meaning of their own in an expression.
constexpr std::string_view kSpecialCharacters = "*?^$+.|(){}[]\\";

enum class SearchResult { found, notFound, failed };

SearchResult Search(const std::string& text, const boost::regex* compiled)
{
    if (compiled == nullptr)
        return SearchResult::failed;
    try {
        return boost::regex_search(text.c_str(), *compiled) ? SearchResult::found : SearchResult::notFound;
    } catch (const std::exception&) {
        // Boost gives up on searches that would take too long.
        return SearchResult::failed;
    }
}

SearchResult Search(const std::string& text, const std::string& expression, bool ignoreCase, CRegexCache* cache)
{
    if (expression.c_str()[0] == '\0')
        return SearchResult::notFound;
    if (cache != nullptr)
        return Search(text, cache->Find(expression, ignoreCase));
    const auto compiled = CRegexCache::Compile(expression, ignoreCase);
    return Search(text, compiled ? &*compiled : nullptr);
}

bool IsTextOperator(int op)
{
    return op == OP_IS || op == OP_ISNOT || op == OP_CONTAINS || op == OP_NOTCONTAINS;
}

} // namespace

bool MatchText(const std::string& text, int op, std::uint32_t flags, std::string value, CRegexCache* cache)
{
    if (text.empty() || !IsTextOperator(op))
        return false;
    const bool ignoreCase = (flags & COND_MATCHCASE) == 0;
    PreparePattern(value, op, flags);
    const SearchResult result = Search(text, value, ignoreCase, cache);
    // A failed search says nothing about the text, so not even a negated
    // operator holds: one mistyped expression must not select every message.
    if (result == SearchResult::failed)
        return false;
    const bool found = result == SearchResult::found;
    return op == OP_IS || op == OP_CONTAINS ? found : !found;
}

void PreparePattern(std::string& value, int op, std::uint32_t flags)
{
    const MatchMode mode = GetMatchMode(flags);
    if (mode == MatchMode::regex)
        return;
    value = EscapePattern(value, mode == MatchMode::wildcards);
    if (op == OP_IS || op == OP_ISNOT)
        value = "^" + value + "$";
}

std::string EscapePattern(const std::string& value, bool wildcards)
{
    std::string expression;
    expression.reserve(value.size() * 2);
    for (const char c : value) {
        if (wildcards && c == '?')
            expression += '.';
        else if (wildcards && c == '*')
            expression += ".*?";
        else if (kSpecialCharacters.find(c) != std::string_view::npos)
            (expression += '\\') += c;
        else
            expression += c;
    }
    return expression;
}

bool RegexSearch(const std::string& text, const std::string& expression, bool ignoreCase)
{
    return Search(text, expression, ignoreCase, nullptr) == SearchResult::found;
}
