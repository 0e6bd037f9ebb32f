#include "filter/PatternMatch.h"

#include "filter/MessageRule.h"
#include "filter/Pattern.h"
#include "filter/TextCondition.h"


bool MatchText(const std::string& text, int op, std::uint32_t flags, std::string value)
{
    CSearchText searched(text);
    return CTextCondition(op, flags, std::move(value)).Test(searched);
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
