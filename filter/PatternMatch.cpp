/*
 * Runs text conditions and expression searches on message text. Each call wraps its text in a
 * search view (CSearchText or CTextViews) and hands it to CTextCondition or CPattern.
 * PreparePattern rewrites a Normal or Wildcards value into an expression. RegexSearchViews
 * searches the raw view first and the decoded view only after that fails.
 */
#include "filter/PatternMatch.h"

#include "filter/Pattern.h"
#include "filter/TextCondition.h"
#include "filter/TextViews.h"
#include "storage/MessageRule.h"

bool MatchText(const std::string& text, int op, std::uint32_t flags, std::string value)
{
    CSearchText searched(text);
    return CTextCondition(op, flags, std::move(value)).Test(searched);
}

bool MatchTextViews(const std::string& raw, const std::string& decoded, int op, std::uint32_t flags, std::string value)
{
    CTextViews views(raw, decoded);
    return CTextCondition(op, flags, std::move(value)).Test(views);
}

void PreparePattern(std::string& value, int op, std::uint32_t flags)
{
    const MatchMode mode = GetMatchMode(flags);
    if (mode == MatchMode::regex)
        return;
    // Wildcards turn "a*b?" into "a.*?b.", while Normal escapes "a.b" into "a\.b".
    value = EscapePattern(value, mode == MatchMode::wildcards);
    if (op == OP_IS || op == OP_ISNOT)
        value = "^" + value + "$";
}

std::string EscapePattern(const std::string& value, bool wildcards)
{
    std::string expression;
    // Each character adds at most two, except a wildcard "*", which adds three, so this only sizes
    // ahead.
    expression.reserve(value.size() * 2);
    for (const char c : value) {
        if (wildcards && c == '?')
            expression += '.';
        else if (wildcards && c == '*')
            expression += ".*?";
        else if (kPatternSpecialCharacters.find(c) != std::string_view::npos)
            (expression += '\\') += c;
        else
            expression += c;
    }
    return expression;
}

bool RegexSearch(const std::string& text, const std::string& expression, bool ignoreCase)
{
    CSearchText searched(text);
    return CPattern(expression, ignoreCase).Search(searched) == CPattern::Result::found;
}

bool RegexSearchViews(const std::string& raw, const std::string& decoded, const std::string& expression,
                      bool ignoreCase)
{
    const CPattern pattern(expression, ignoreCase);
    CTextViews views(raw, decoded);
    if (pattern.Search(views.Raw()) == CPattern::Result::found)
        return true;
    // An ASCII-only pattern on views that are alike gets no second search: the raw search has
    // already failed.
    if (pattern.IsAscii() && views.AreAlike())
        return false;
    return pattern.Search(views.Decoded()) == CPattern::Result::found;
}
