#include "filter/CompiledRegex.h"
#include "filter/PatternMatch.h"
#include "filter/TextCondition.h"
#include "storage/MessageRule.h"

#include <gtest/gtest.h>

#include <optional>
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

INSTANTIATE_TEST_SUITE_P(Values, PatternEscape,
                         ::testing::Values(EscapeCase{"NormalEscapesAllFourteen", R"(*?^$+.|(){}[]\)", false,
                                                      R"(\*\?\^\$\+\.\|\(\)\{\}\[\]\\)"},
                                           EscapeCase{"WildcardsTurnStarAndQuestionMark", "*?", true, ".*?."},
                                           EscapeCase{"WildcardsEscapeTheOtherTwelve", R"(^$+.|(){}[]\)", true,
                                                      R"(\^\$\+\.\|\(\)\{\}\[\]\\)"},
                                           EscapeCase{"OtherCharactersStay", "Joe <joe@x-y> #1 & 'so' \"on\" ~/%",
                                                      false, "Joe <joe@x-y> #1 & 'so' \"on\" ~/%"},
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
    ::testing::Values(PrepareCase{"NormalContains", "a.b*c", OP_CONTAINS, kNormal, R"(a\.b\*c)"},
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

// One row a line.
// clang-format off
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
        MatchCase{"IsNotFailsForOneWholeLine", "Hello\r\nwin a prize\r\nBye", OP_ISNOT, kNormal, "win a prize", false},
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
        MatchCase{"RequiredTextAbsentDoesNotContain", std::string(70, 'a'), OP_NOTCONTAINS, kRegex, "(a*)*b$", true},
        // Codes that are not text operators.
        MatchCase{"CodeZero", "abc", 0, kNormal, "abc", false},
        MatchCase{"CodeFive", "abc", 5, kNormal, "abc", false},
        MatchCase{"SizeCodeEquals", "abc", OP_EQUALS, kNormal, "abc", false}),
    RowName<MatchCase>);
// clang-format on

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

INSTANTIATE_TEST_SUITE_P(Rows, PatternRegexSearch,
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
                                           SearchCase{"InvalidExpression", "(abc", "(abc", false, false},
                                           SearchCase{"CommentAfterPossessiveRepeat", "xaab", "a*+(?#x)b", false, true},
                                           SearchCase{"CommentAfterCountedPossessive", "xaab", "a{3}+(?#x)b", false,
                                                      false}),
                         RowName<SearchCase>);

// ---------------------------------------------------------------------------
// Comment groups. Boost 1.74 never finishes compiling a comment group right
// after a possessive repeat when anything but a repeat sign, a group or the
// end follows: such an expression now compiles at once and means what it
// means without its comments, under every operator.

struct CommentCase
{
    const char* name;
    std::string expression; // with comment groups
    std::string without;    // the same without them
    std::string text;
    bool contains;
};

std::ostream& operator<<(std::ostream& os, const CommentCase& c)
{
    return os << c.name;
}

class PatternComment : public ::testing::TestWithParam<CommentCase>
{
};

TEST_P(PatternComment, MeansWhatItMeansWithoutComments)
{
    const auto& c = GetParam();
    for (const std::uint32_t matchCase : {0U, static_cast<std::uint32_t>(COND_MATCHCASE)}) {
        const std::uint32_t flags = kRegex | matchCase;
        EXPECT_EQ(MatchText(c.text, OP_CONTAINS, flags, c.expression), c.contains) << "match case " << matchCase;
        EXPECT_EQ(MatchText(c.text, OP_NOTCONTAINS, flags, c.expression), !c.contains) << "match case " << matchCase;
        EXPECT_EQ(MatchText(c.text, OP_CONTAINS, flags, c.without), c.contains) << "match case " << matchCase;
    }
}

TEST_P(PatternComment, CompiledOnceAsACheckKeepsIt)
{
    const auto& c = GetParam();
    const CTextCondition condition(OP_CONTAINS, kRegex, c.expression);
    CSearchText text(c.text);
    EXPECT_EQ(condition.Test(text), c.contains);
    // The prefilter reads what Boost compiled, and requires nothing here.
    EXPECT_TRUE(condition.GetPattern().GetRequiredTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternComment,
    ::testing::Values(CommentCase{"StarPossessive", "a*+(?#x)b", "a*+b", "xaab", true},
                      CommentCase{"StarPossessiveAbsent", "a*+(?#x)b", "a*+b", "xaac", false},
                      CommentCase{"PlusPossessive", "a++(?#x)b", "a++b", "ab", true},
                      CommentCase{"PlusPossessiveNeedsOne", "a++(?#x)b", "a++b", "b", false},
                      CommentCase{"CountedPossessive", "a{2}+(?#x)b", "a{2}+b", "aab", true},
                      CommentCase{"CountedPossessiveTooFew", "a{2}+(?#x)b", "a{2}+b", "ab", false},
                      CommentCase{"LazyPossessive", "a*?+(?#x)b", "a*?+b", "b", true},
                      CommentCase{"PossessiveTakesAllItCan", "[ab]*+(?#x)b", "[ab]*+b", "aab", false},
                      CommentCase{"TwoComments", "a++(?#x)(?#y)b", "a++b", "aab", true},
                      CommentCase{"CommentHoldingAnEscape", "a++(?#x\\)b", "a++b", "ab", true},
                      CommentCase{"SpaceAfterComment", "a++(?#x) b", "a++ b", "aa b", true},
                      CommentCase{"ExtendedMode", "(?x)a++ (?#x) b", "(?x)a++ b", "aab", true},
                      CommentCase{"ExtendedModeLineComment", "(?x)a++(?#x)#note\nb", "(?x)a++#note\nb", "aab", true},
                      CommentCase{"ExtendedModeInAGroup", "(?x: a++ (?#x) b )", "(?x: a++ b )", "aab", true},
                      CommentCase{"GroupAfterComment", "a*+(?#x)(b)", "a*+(b)", "ab", true},
                      CommentCase{"CommentAtTheEnd", "a?+(?#x)", "a?+", "xyz", true},
                      CommentCase{"PlainComment", "sp(?#x)am", "spam", "cheap spam", true}),
    RowName<CommentCase>);

// What Boost is given: only the comments its possessive-repeat check would
// spin on are replaced, by the empty quote "\\Q\\E" that Boost reads as
// nothing; what only looks like a comment stays; what Boost could still
// spin on is refused (none) and does not compile.

struct DefuseCase
{
    const char* name;
    std::string expression;
    std::optional<std::string> given;
    bool compiles;
};

std::ostream& operator<<(std::ostream& os, const DefuseCase& c)
{
    return os << c.name;
}

class PatternDefuse : public ::testing::TestWithParam<DefuseCase>
{
};

TEST_P(PatternDefuse, TextGivenToBoost)
{
    const auto& c = GetParam();
    EXPECT_EQ(DefuseExpression(c.expression), c.given);
    const CCompiledRegex compiled = CompileRegex(c.expression, false);
    EXPECT_EQ(compiled.m_regex.has_value(), c.compiles) << compiled.m_error;
    EXPECT_EQ(compiled.m_error.empty(), c.compiles);
    if (c.compiles) {
        EXPECT_EQ(compiled.m_text, c.given);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternDefuse,
    ::testing::Values(DefuseCase{"CommentBeforeACharacter", "a*+(?#x)b", "a*+\\Q\\Eb", true},
                      DefuseCase{"CommentBeforeSpace", "a{2}+(?#x) b", "a{2}+\\Q\\E b", true},
                      DefuseCase{"EveryCommentInARow", "a++(?#x)(?#y)b", "a++\\Q\\E\\Q\\Eb", true},
                      DefuseCase{"ExtendedModeSkipsSpace", "(?x)a++ (?#x) b", "(?x)a++ \\Q\\E b", true},
                      DefuseCase{"ExtendedModeEndsWithItsGroup", "(?x:a)+(?#x) *", "(?x:a)+\\Q\\E *", true},
                      DefuseCase{"CommentAtTheEndStays", "a*+(?#x)", "a*+(?#x)", true},
                      DefuseCase{"CommentBeforeAGroupStays", "a*+(?#x)(b)", "a*+(?#x)(b)", true},
                      DefuseCase{"CommentBeforeARepeatStays", "a(?#x)*", "a(?#x)*", true},
                      DefuseCase{"CommentInBracketsIsText", "[(?#x)]+b", "[(?#x)]+b", true},
                      DefuseCase{"BracketAfterCaretIsAMember", "[^](?#x)]+b", "[^](?#x)]+b", true},
                      DefuseCase{"RangeEndIsOneMember", "[!-[:x]+(?#x)b", "[!-[:x]+\\Q\\Eb", true},
                      DefuseCase{"EscapedParenthesis", "a\\(?#x)b", "a\\(?#x)b", false},
                      DefuseCase{"ControlEscapeTakesTheParenthesis", "(\\c(?#x)b", "(\\c(?#x)b", true},
                      DefuseCase{"GroupNameIsText", "(?<n(?#x)>a)+b", "(?<n(?#x)>a)+b", true},
                      DefuseCase{"ExtendedModeLineCommentIsText", "(?x)a # (?#x\n+(?#y)b", "(?x)a # (?#x\n+\\Q\\Eb",
                                 true},
                      // Boost's own errors stay: a repeat sign after a possessive
                      // repeat's comment, and "?" after a comment behind a repeat (a
                      // repeat of a repeat, not a lazy one).
                      DefuseCase{"RepeatAfterPossessiveComment", "a*+(?#x)*", "a*+(?#x)*", false},
                      DefuseCase{"LazySignAfterComment", "a*(?#x)?", "a*(?#x)?", false},
                      // What only looks like a comment after a "+" is refused: Boost is
                      // never given text on which it might spin.
                      DefuseCase{"LookalikeInBracketsIsRefused", "[+(?#x)b]", std::nullopt, false},
                      DefuseCase{"LookalikeInAQuoteIsRefused", "\\Q+(?#x)b\\E", std::nullopt, false},
                      // Nor text on which it might spin reading the characters: there
                      // extended mode skips a no-break space, and a "#" comment ends at
                      // U+2028.
                      DefuseCase{"CommentOnlyCharactersRead",
                                 "(?x)zz#\xE2\x80\xA8"
                                 "a*+\xC2\xA0(?#x)b",
                                 std::nullopt, false}),
    RowName<DefuseCase>);

// The search of characters compiles the same text with ICU's reading: a
// comment after a possessive repeat that only that reading sees (extended
// mode skipping a no-break space; a "#" comment ending at U+2028) would
// leave it compiling for ever. The expression is refused, and a phrase the
// bytes do not find is not found at once.
TEST(PatternDefuseCharacters, CommentOnlyTheCharactersReadingSeesIsRefused)
{
    const std::string expression = "(?x)zz#\xE2\x80\xA8"
                                   "a*+\xC2\xA0(?#x)b";
    EXPECT_FALSE(CompileRegex(expression, false).m_regex.has_value());
    EXPECT_FALSE(RegexSearchViews("\xC3\xA9", "\xC3\xA9", expression, false));
}

// ---------------------------------------------------------------------------
// Backtracking verbs. Boost 1.74 searches for ever with some expressions
// that hold (*SKIP) together with a look-around, an atomic group or a
// possessive repeat, or (*ACCEPT) inside one of those (each such row below
// spins in a bare Boost search of its text), and calls a group again and
// again at the same place when the group may call itself before reading a
// character, until its stack runs out (seconds for one search of a short
// text, where it does not see the loop itself). Every such expression is
// refused as not compiling: at once it holds under no operator, and the
// tester does not find it.

struct VerbCase
{
    const char* name;
    std::string expression;
    std::string text; // one Boost alone searches for ever, or for seconds
};

std::ostream& operator<<(std::ostream& os, const VerbCase& c)
{
    return os << c.name;
}

class PatternVerbRefused : public ::testing::TestWithParam<VerbCase>
{
};

TEST_P(PatternVerbRefused, HoldsUnderNoOperator)
{
    const auto& c = GetParam();
    for (const bool ignoreCase : {false, true}) {
        const CCompiledRegex compiled = CompileRegex(c.expression, ignoreCase);
        EXPECT_FALSE(compiled.m_regex.has_value());
        EXPECT_NE(compiled.m_error.find("may search for ever"), std::string::npos) << compiled.m_error;
        EXPECT_FALSE(RegexSearch(c.text, c.expression, ignoreCase));
        EXPECT_FALSE(RegexSearchViews(c.text, c.text, c.expression, ignoreCase));
    }
    for (const int op : {OP_IS, OP_ISNOT, OP_CONTAINS, OP_NOTCONTAINS}) {
        for (const std::uint32_t matchCase : {0U, static_cast<std::uint32_t>(COND_MATCHCASE)}) {
            EXPECT_FALSE(MatchText(c.text, op, kRegex | matchCase, c.expression)) << "operator " << op;
            const CTextCondition condition(op, kRegex | matchCase, c.expression);
            CSearchText text(c.text);
            EXPECT_FALSE(condition.Test(text)) << "operator " << op;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternVerbRefused,
    ::testing::Values(VerbCase{"SkipInNegativeLookAhead", "(?!(*SKIP))x", "abx"},
                      VerbCase{"SkipInNegativeLookBehind", "(?<!(*SKIP))", "ab"},
                      VerbCase{"SkipBeforeNegativeLookAhead", "(*SKIP)(?!a)", "aab"},
                      VerbCase{"SkipBeforeNegativeLookBehind", "(*SKIP)(?<!.)a", "ba"},
                      VerbCase{"SkipsInLookAhead", "(?=(*SKIP)(*SKIP))", "ab"},
                      VerbCase{"ThenAndSkipInLookAhead", "(?=(*THEN)(*SKIP))b+?", "ab"},
                      VerbCase{"AcceptInRepeatedAtomicGroup", "(?>(*ACCEPT))+", "ab"},
                      VerbCase{"AcceptInAtomicGroupTwice", "(?>(*ACCEPT)){2}", "ab"},
                      VerbCase{"AcceptInPossessiveRepeat", "(?:(*ACCEPT)?+){2}", "ab"},
                      VerbCase{"AcceptInRepeatedCondition", "(?:(?(?!(*ACCEPT))a))+", "ab"},
                      VerbCase{"AcceptInRepeatedLookBehindCondition", "(?:(?(?<!(*ACCEPT))a))+", "a"},
                      // What only the search of characters reads in extended
                      // mode: a "#" comment ending at U+2028, a no-break space
                      // or the separator 0x1C skipped as white space.
                      VerbCase{"LineEndOnlyForCharacters", "(?x)\xC3\xA9#\xE2\x80\xA8|(?!(*SKIP))x", "abx"},
                      VerbCase{"NoBreakSpaceOnlyForCharacters", "(?x)\xC2\xA0(?:(*ACCEPT)?\xC2\xA0+){2}", "\xC3\xA9"},
                      VerbCase{"SeparatorOnlyForCharacters", "(?x)\x1C(?:(*ACCEPT)?\x1C+){2}", "\xC3\xA9"},
                      // Calls of a group from within itself before a character
                      // is read (the first two found by fuzzing).
                      VerbCase{"WholeCalledAfterAnOptionalCharacter", "\\D?(?R)*?R", std::string("\\\0D?", 4)},
                      VerbCase{"WholeCalledAfterAnOptionalAccept", " ?(*ACCEPT)?(?0)?(SSSSSSSSSSSSSSSS70)", ""},
                      VerbCase{"GroupCalledAfterAnEmptyRepeat", "(x*(?1))?y", "xxy"},
                      VerbCase{"WholeCalledInALookAhead", "(?=(?R))a", "a"},
                      VerbCase{"WholeCalledThroughAnotherGroup", "(a|(?2))(b?(?R))", "ab"}),
    RowName<VerbCase>);

// (*SKIP) without a look-around, an atomic group or a possessive repeat,
// (*ACCEPT) outside them (also where one calls a group that holds it),
// those without either verb, and the verbs that only cut backtracking short
// ((*COMMIT), (*PRUNE), (*THEN), (*FAIL)) anywhere keep what Boost makes of
// them; so does what only reads like a verb.

struct KeptVerbCase
{
    const char* name;
    std::string expression;
    std::string text;
    bool found;
};

std::ostream& operator<<(std::ostream& os, const KeptVerbCase& c)
{
    return os << c.name;
}

class PatternVerbKept : public ::testing::TestWithParam<KeptVerbCase>
{
};

TEST_P(PatternVerbKept, SearchedAsBoostSearchesIt)
{
    const auto& c = GetParam();
    const CCompiledRegex compiled = CompileRegex(c.expression, false);
    ASSERT_TRUE(compiled.m_regex.has_value()) << compiled.m_error;
    EXPECT_EQ(compiled.m_text, c.expression);
    EXPECT_EQ(RegexSearch(c.text, c.expression, false), c.found);
    EXPECT_EQ(MatchText(c.text, OP_CONTAINS, kRegex | COND_MATCHCASE, c.expression), c.found);
    EXPECT_EQ(MatchText(c.text, OP_NOTCONTAINS, kRegex | COND_MATCHCASE, c.expression), !c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternVerbKept,
    ::testing::Values(KeptVerbCase{"SkipAlone", "a(*SKIP)b", "xab", true},
                      KeptVerbCase{"CommitEndsTheSearch", "a(*COMMIT)b", "acab", false},
                      KeptVerbCase{"AcceptEndsTheMatch", "x(*ACCEPT)y", "x", true},
                      KeptVerbCase{"AcceptBesideAtomicGroup", "(*ACCEPT)(?>a)+", "ab", true},
                      KeptVerbCase{"AcceptCalledFromAtomicGroup", "(?>(?1))((*ACCEPT))", "ab", true},
                      KeptVerbCase{"FailInNegativeLookAhead", "(?!(*FAIL))a", "a", true},
                      KeptVerbCase{"PruneInLookAhead", "(?=a(*PRUNE))ab", "xab", true},
                      KeptVerbCase{"ThenInAtomicGroup", "(?>a(*THEN)b|c)", "ac", true},
                      KeptVerbCase{"CommitAfterPossessiveRepeat", "a++(*COMMIT)b", "aab", true},
                      KeptVerbCase{"LookArounds", "(?<!x)a(?=b)", "xab", false},
                      KeptVerbCase{"AtomicGroup", "(?>a+)b", "aab", true},
                      KeptVerbCase{"PossessiveRepeat", "a++b", "aab", true},
                      KeptVerbCase{"VerbInBracketsIsText", "[(*SKIP)]+(?!a)", "S", true},
                      KeptVerbCase{"VerbInAQuoteIsText", "\\Q(*SKIP)\\E(?!a)", "(*SKIP)", true},
                      // Calls of a group that read a character first, or of
                      // a group they are not part of.
                      KeptVerbCase{"WholeCalledAfterACharacter", "a(?R)?bc", "aabcbc", true},
                      KeptVerbCase{"BalancedParentheses", "\\((?:[^()]|(?R))*\\)", "x(a(b)c", true},
                      KeptVerbCase{"OtherGroupCalled", "(ab)(?1)cd", "ababcd", true},
                      KeptVerbCase{"GroupCalledAfterARepeatOfOne", "(x+(?1)?)y", "xxy", true}),
    RowName<KeptVerbCase>);
