#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text tests of the rules: every match mode is turned into a regular
// expression (Perl syntax) that is searched in the message text. Failures
// never reach the user: an expression that does not compile, or a search
// that gives up, simply does not match.

// The characters with a meaning of their own in an expression (outside
// brackets), which a Normal value has escaped.
inline constexpr std::string_view kPatternSpecialCharacters = "*?^$+.|(){}[]\\";

// Whether text satisfies a text condition: operator op (OP_IS, OP_ISNOT,
// OP_CONTAINS, OP_NOTCONTAINS), flag word flags (mode, COND_MATCHCASE) and
// value, compiled for this one test (CTextCondition keeps it compiled).
// False for an empty text, for any other operator, and under every operator
// when the expression cannot be searched.
bool MatchText(const std::string& text, int op, std::uint32_t flags, std::string value);
// The same on both views of a text (CTextCondition::Test): its raw bytes
// and its decoded text, which an expression reads with Unicode semantics.
bool MatchTextViews(const std::string& raw, const std::string& decoded, int op, std::uint32_t flags, std::string value);
// Rewrites value in place into the expression MatchText searches: as typed
// for COND_REGEX; otherwise escaped (EscapePattern) and, for "Is" and
// "Is not", anchored as ^...$.
void PreparePattern(std::string& value, int op, std::uint32_t flags);
// The expression of a Normal value (wildcards false: every special character
// escaped) or a Wildcards value ("?" one character, "*" a lazy run).
std::string EscapePattern(const std::string& value, bool wildcards);
// True when expression is found anywhere in text, both read up to their
// first NUL; "^" and "$" also match at line breaks. False for an empty
// expression, one that does not compile, or a search that gives up.
bool RegexSearch(const std::string& text, const std::string& expression, bool ignoreCase);
// The same on both views of a text: true when expression is found in the
// raw text or, with Unicode semantics, in the decoded one.
bool RegexSearchViews(const std::string& raw, const std::string& decoded, const std::string& expression,
                      bool ignoreCase);
