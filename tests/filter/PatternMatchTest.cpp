#include "filter/MessageRule.h"
#include "filter/PatternMatch.h"
#include "filter/TextCondition.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr std::uint32_t kNormal = COND_ENABLED | COND_NORMAL;
constexpr std::uint32_t kWildcards = COND_ENABLED | COND_WILDCARDS;
constexpr std::uint32_t kRegex = COND_ENABLED | COND_REGEX;

template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace

// ---------------------------------------------------------------------------
// EscapePattern

struct EscapeCase
{
    const char* name;
    std::string value;
    bool wildcards;
    std::string expression;
};

std::ostream& operator<<(std::ostream& os, const EscapeCase& c)
{
    return os << c.name;
}

class PatternEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(PatternEscape, Expression)
{
    const auto& c = GetParam();
    EXPECT_EQ(EscapePattern(c.value, c.wildcards), c.expression);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PatternEscape,
    ::testing::Values(
        EscapeCase{"NormalEscapesAllFourteen", R"(*?^$+.|(){}[]\)", false, R"(\*\?\^\$\+\.\|\(\)\{\}\[\]\\)"},
        EscapeCase{"WildcardsTurnStarAndQuestionMark", "*?", true, ".*?."},
        EscapeCase{"WildcardsEscapeTheOtherTwelve", R"(^$+.|(){}[]\)", true, R"(\^\$\+\.\|\(\)\{\}\[\]\\)"},
        EscapeCase{"OtherCharactersStay", "Joe <joe@x-y> #1 & 'so' \"on\" ~/%", false,
                   "Joe <joe@x-y> #1 & 'so' \"on\" ~/%"},
        EscapeCase{"HighBytesStay", "caf\xE9 \xFF", true, "caf\xE9 \xFF"},
        EscapeCase{"EmptyValue", "", true, ""}),
    RowName<EscapeCase>);

// ---------------------------------------------------------------------------
// PreparePattern: the table of rewritten values, and the mode bits.

struct PrepareCase
{
    const char* name;
    std::string value;
    int op;
    std::uint32_t flags;
    std::string expression;
};

std::ostream& operator<<(std::ostream& os, const PrepareCase& c)
{
    return os << c.name;
}

class PatternPrepare : public ::testing::TestWithParam<PrepareCase>
{
};

TEST_P(PatternPrepare, Expression)
{
    const auto& c = GetParam();
    std::string value = c.value;
    PreparePattern(value, c.op, c.flags);
    EXPECT_EQ(value, c.expression);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PatternPrepare,
    ::testing::Values(
        PrepareCase{"NormalContains", "a.b*c", OP_CONTAINS, kNormal, R"(a\.b\*c)"},
        PrepareCase{"WildcardsContains", "a.b*c", OP_CONTAINS, kWildcards, R"(a\.b.*?c)"},
        PrepareCase{"WildcardsIs", "?ay", OP_IS, kWildcards, "^.ay$"},
        PrepareCase{"NormalIsNot", "(spam)", OP_ISNOT, kNormal, R"(^\(spam\)$)"},
        PrepareCase{"RegexIsNotAnchored", "sp[a4]m", OP_IS, kRegex, "sp[a4]m"},
        PrepareCase{"RegexIsNotIsNotAnchored", "^x", OP_ISNOT, kRegex, "^x"},
        PrepareCase{"DoesNotContainIsNotAnchored", "x", OP_NOTCONTAINS, kNormal, "x"},
        PrepareCase{"RegexWinsOverWildcards", "a*", OP_CONTAINS, COND_REGEX | COND_WILDCARDS, "a*"},
        PrepareCase{"WildcardsWinOverNormal", "a*", OP_CONTAINS, COND_WILDCARDS | COND_NORMAL, "a.*?"},
        PrepareCase{"NoModeBitIsNormal", "a*", OP_CONTAINS, COND_ENABLED, R"(a\*)"},
        PrepareCase{"MatchCaseChangesNothing", "A.b", OP_IS, kNormal | COND_MATCHCASE, R"(^A\.b$)"},
        PrepareCase{"EmptyIsValueIsAnchoredEmpty", "", OP_IS, kNormal, "^$"}),
    RowName<PrepareCase>);

// ---------------------------------------------------------------------------
// MatchText. Every row is run compiled for the one test and as a condition
// compiled once and tested twice, as a check keeps it: both must agree.

struct MatchCase
{
    const char* name;
    std::string text;
    int op;
    std::uint32_t flags;
    std::string value;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c)
{
    return os << c.name;
}

class PatternMatchText : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(PatternMatchText, CompiledEachTime)
{
    const auto& c = GetParam();
    EXPECT_EQ(MatchText(c.text, c.op, c.flags, c.value), c.expected);
}

TEST_P(PatternMatchText, CompiledOnce)
{
    const auto& c = GetParam();
    const CTextCondition condition(c.op, c.flags, c.value);
    CSearchText text(c.text);
    EXPECT_EQ(condition.Test(text), c.expected);
    EXPECT_EQ(condition.Test(text), c.expected);
}

// A search that Boost gives up on: nested repeats over a long run of "a"
// that is never followed by the "b" at a line end looked for.
const std::string kRunOfA = "bx" + std::string(70, 'a');

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternMatchText,
    ::testing::Values(
        // Empty texts never satisfy a condition.
        MatchCase{"EmptyTextDoesNotContain", "", OP_NOTCONTAINS, kNormal, "x", false},
        MatchCase{"EmptyTextIsNot", "", OP_ISNOT, kNormal, "x", false},
        MatchCase{"EmptyTextContains", "", OP_CONTAINS, kRegex, ".*", false},
        // Normal mode: every character is itself.
        MatchCase{"NormalPlusIgnoringCase", "XA+BX", OP_CONTAINS, kNormal, "a+b", true},
        MatchCase{"NormalPlusIsNoRepeat", "aab", OP_CONTAINS, kNormal, "a+b", false},
        MatchCase{"NormalDotIsADot", "axb", OP_CONTAINS, kNormal, "a.b", false},
        MatchCase{"NormalStarIsAStar", "a.b*c", OP_CONTAINS, kNormal, "a.b*c", true},
        MatchCase{"NormalIsWholeText", "spam", OP_IS, kNormal, "SPAM", true},
        MatchCase{"NormalIsNotPartOfText", "spams", OP_IS, kNormal, "spam", false},
        MatchCase{"NormalIsNotOnParentheses", "(spam)", OP_ISNOT, kNormal, "(spam)", false},
        MatchCase{"NormalIsNotOtherText", "spam", OP_ISNOT, kNormal, "(spam)", true},
        MatchCase{"NormalDoesNotContainAbsent", "hello", OP_NOTCONTAINS, kNormal, "bye", true},
        MatchCase{"NormalDoesNotContainPresent", "hello bye", OP_NOTCONTAINS, kNormal, "bye", false},
        // Match Case.
        MatchCase{"MatchCaseSet", "SALE", OP_CONTAINS, kNormal | COND_MATCHCASE, "Sale", false},
        MatchCase{"MatchCaseClear", "SALE", OP_CONTAINS, kNormal, "Sale", true},
        MatchCase{"MatchCaseSameCase", "Big Sale", OP_CONTAINS, kNormal | COND_MATCHCASE, "Sale", true},
        MatchCase{"MatchCaseRegex", "SPAM", OP_CONTAINS, kRegex | COND_MATCHCASE, "sp.m", false},
        // Wildcards.
        MatchCase{"WildcardsIsWholeText", "win a prize", OP_IS, kWildcards, "win*prize", true},
        MatchCase{"WildcardsIsNotPartOfText", "you win a prize today", OP_IS, kWildcards, "win*prize", false},
        MatchCase{"WildcardsLazyRunReachesEnd", "win a prize prize", OP_IS, kWildcards, "win*prize", true},
        MatchCase{"WildcardsQuestionMarkIsOneCharacter", "pay", OP_IS, kWildcards, "?ay", true},
        MatchCase{"WildcardsQuestionMarkIsNotTwo", "play", OP_IS, kWildcards, "?ay", false},
        MatchCase{"WildcardsDotStaysADot", "a.bXYZc", OP_CONTAINS, kWildcards, "a.b*c", true},
        MatchCase{"WildcardsDotIsNotAny", "axbXYZc", OP_CONTAINS, kWildcards, "a.b*c", false},
        MatchCase{"WildcardsStarMayBeEmpty", "ab", OP_IS, kWildcards, "a*b", true},
        // Regular expressions, as typed.
        MatchCase{"RegexIsIsNotAnchored", "xxabcxx", OP_IS, kRegex, "abc", true},
        MatchCase{"RegexClass", "cheap sp4m here", OP_CONTAINS, kRegex, "sp[a4]m", true},
        MatchCase{"RegexAnchorsOfItsOwn", "xabc", OP_CONTAINS, kRegex, "^abc", false},
        MatchCase{"RegexDoesNotContain", "hello", OP_NOTCONTAINS, kRegex, "h.llo", false},
        // Lines: ^ and $ also match at line breaks, and a run crosses them.
        MatchCase{"IsHoldsForOneWholeLine", "Hello\r\nwin a prize\r\nBye", OP_IS, kNormal, "win a prize", true},
        MatchCase{"IsNotFailsForOneWholeLine", "Hello\r\nwin a prize\r\nBye", OP_ISNOT, kNormal, "win a prize",
                  false},
        MatchCase{"IsNeedsAWholeLine", "Hello\r\nyou win a prize\r\nBye", OP_IS, kNormal, "win a prize", false},
        MatchCase{"WildcardsRunCrossesLines", "win\r\na big\r\nprize", OP_IS, kWildcards, "win*prize", true},
        MatchCase{"WildcardsQuestionMarkMatchesLineFeed", "a\nb", OP_CONTAINS, kWildcards, "a?b", true},
        MatchCase{"RegexDotMatchesLineFeed", "a\nb", OP_CONTAINS, kRegex, "a.b", true},
        MatchCase{"EmptyIsValueFindsEmptyLine", "one\r\n\r\ntwo", OP_IS, kNormal, "", true},
        MatchCase{"EmptyIsValueOnOneLine", "one", OP_IS, kNormal, "", false},
        // An empty expression is not found.
        MatchCase{"EmptyValueContainsNothing", "text", OP_CONTAINS, kNormal, "", false},
        MatchCase{"EmptyValueDoesNotContain", "text", OP_NOTCONTAINS, kRegex, "", true},
        // The text is read up to its first NUL.
        MatchCase{"TextAfterNulIsNotSearched", std::string("abc\0spam", 8), OP_CONTAINS, kNormal, "spam", false},
        // An expression that does not compile never matches, whatever the operator.
        MatchCase{"InvalidExpressionIs", "(abc", OP_IS, kRegex, "(abc", false},
        MatchCase{"InvalidExpressionIsNot", "xyz", OP_ISNOT, kRegex, "(abc", false},
        MatchCase{"InvalidExpressionContains", "(abc", OP_CONTAINS, kRegex, "(abc", false},
        MatchCase{"InvalidExpressionDoesNotContain", "xyz", OP_NOTCONTAINS, kRegex, "(abc", false},
        MatchCase{"InvalidBracketDoesNotContain", "xyz", OP_NOTCONTAINS, kRegex, "[a-", false},
        MatchCase{"InvalidRepeatIsNot", "xyz", OP_ISNOT, kRegex, "*x", false},
        // Nor does a search that gives up.
        MatchCase{"AbandonedSearchContains", kRunOfA, OP_CONTAINS, kRegex, "(a*)*b$", false},
        MatchCase{"AbandonedSearchDoesNotContain", kRunOfA, OP_NOTCONTAINS, kRegex, "(a*)*b$", false},
        // A text without the plain text every match holds is not searched:
        // it certainly does not contain the expression.
        MatchCase{"RequiredTextAbsentDoesNotContain", std::string(70, 'a'), OP_NOTCONTAINS, kRegex, "(a*)*b$",
                  true},
        // Codes that are not text operators.
        MatchCase{"CodeZero", "abc", 0, kNormal, "abc", false},
        MatchCase{"CodeFive", "abc", 5, kNormal, "abc", false},
        MatchCase{"SizeCodeEquals", "abc", OP_EQUALS, kNormal, "abc", false}),
    RowName<MatchCase>);

// ---------------------------------------------------------------------------
// RegexSearch, as the Regular Expression Tester uses it.

struct SearchCase
{
    const char* name;
    std::string text;
    std::string expression;
    bool ignoreCase;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c)
{
    return os << c.name;
}

class PatternRegexSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(PatternRegexSearch, Found)
{
    const auto& c = GetParam();
    EXPECT_EQ(RegexSearch(c.text, c.expression, c.ignoreCase), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternRegexSearch,
    ::testing::Values(SearchCase{"FoundInside", "xxabcxx", "abc", false, true},
                      SearchCase{"CaseMatters", "ABC", "abc", false, false},
                      SearchCase{"CaseIgnored", "ABC", "abc", true, true},
                      SearchCase{"PerlClasses", "order 12345", R"(\d{5})", false, true},
                      SearchCase{"CaretAtLineStart", "one\ntwo", "^two", false, true},
                      SearchCase{"DollarBeforeCrLf", "one\r\ntwo", "one$", false, true},
                      SearchCase{"NoEmptyLineInsideCrLf", "one\r\ntwo", "^$", false, false},
                      SearchCase{"DotCrossesLineBreak", "one\ntwo", "one.two", false, true},
                      SearchCase{"EmptyExpression", "abc", "", false, false},
                      SearchCase{"EmptyText", "", "x*", false, true},
                      SearchCase{"InvalidExpression", "(abc", "(abc", false, false}),
    RowName<SearchCase>);
