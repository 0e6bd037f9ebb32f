/*
 * Tests that the literals a regular expression cannot match without are derived correctly, and
 * that using them to skip texts never changes a search result. One table checks the required texts
 * and the plain flag that RequiredLiterals reports for each expression. Other tables, fixed lists
 * and seeded random expressions check that CPattern::Search on a CSearchText agrees with a direct
 * Boost search under Perl syntax and the classic locale. The last group checks CSearchText reading
 * up to the first NUL, LowerAscii folding only A to Z, and ContainsText.
 */
#include "filter/Pattern.h"
#include "filter/RequiredLiterals.h"
#include "filter/SearchText.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <cstdint>
#include <locale>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Gives each instantiated row the name field of its case as its test name, so every name in a
// table must be unique and made only of letters, digits and underscores.
template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace

// ---------------------------------------------------------------------------
// The texts an expression cannot match without.

struct RequiredCase
{
    // Row name, also the suffix of the generated test name.
    const char* name;
    std::string expression;
    // Alternatives a text must contain at least one of; an empty list means nothing is required
    // and no text may be skipped.
    Texts required;
    // True only where the whole expression is literal text, so rows list it only when it holds.
    bool plain = false;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const RequiredCase& c)
{
    return os << c.name;
}

class PatternRequiredLiterals : public ::testing::TestWithParam<RequiredCase>
{
};

TEST_P(PatternRequiredLiterals, Texts)
{
    const auto& c = GetParam();
    // m_anyOf is compared in order, so the required texts must come back in the order the row
    // lists them.
    const CRequiredLiterals found = RequiredLiterals(c.expression);
    EXPECT_EQ(found.m_anyOf, c.required);
    EXPECT_EQ(found.m_bPlain, c.plain);
}

// Every requirement beside the chosen one is kept: a text must meet them
// all, so "größe.*gratis" is not searched in a text that has only "größe".
TEST(PatternRequiredLiteralsFurther, EveryRequirementIsKept)
{
    // "größe" is chosen over the other two pieces, and the remaining pieces each become their own
    // list in m_further, in expression order.
    const CRequiredLiterals found = RequiredLiterals("größe.*?gratis.*?now");
    EXPECT_EQ(found.m_anyOf, Texts{"größe"});
    EXPECT_EQ(found.m_further, (std::vector<Texts>{{"gratis"}, {"now"}}));
    // A single requirement leaves m_further empty, with "x" as the only piece here.
    EXPECT_TRUE(RequiredLiterals("(a|b)x").m_further.empty());

    for (const bool ignoreCase : {false, true}) {
        const CPattern pattern("größe.*?gratis", ignoreCase);
        // Only "größe gratis" holds both pieces; "GRÖSSE" is spelled with different letters, so it
        // fails even when case is ignored.
        for (const auto& [text, found] : std::vector<std::pair<std::string, bool>>{
                 {"Größe und mehr", false}, {"gratis", false}, {"größe gratis", true}, {"GRÖSSE gratis", false}}) {
            CSearchText raw(text);
            // Both the raw and the decoded view must give the same verdict.
            CSearchText decoded(text, ETextView::decoded);
            EXPECT_EQ(pattern.Search(raw) == CPattern::Result::found, found) << text << ignoreCase;
            EXPECT_EQ(pattern.Search(decoded) == CPattern::Result::found, found) << text << ignoreCase;
        }
    }
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Expressions, PatternRequiredLiterals,
    ::testing::Values(
        RequiredCase{"PlainText", "abc", {"abc"}, true},
        RequiredCase{"EscapedNormalValue", R"(a\.b\*c)", {"a.b*c"}, true},
        RequiredCase{"GroupIsNotPlain", "(abc)", {"abc"}},
        RequiredCase{"WildcardsValueLongestPiece", R"(a\.b.*?c)", {"a.b"}},
        RequiredCase{"AnchorsAreNoText", "^.ay$", {"ay"}},
        RequiredCase{"AnchoredEscapedValue", R"(^\(spam\)$)", {"(spam)"}},
        RequiredCase{"BracketsBreakTheText", "sp[a4]m", {"sp"}},
        RequiredCase{"OptionalCharacterIsLeftOut", "colou?r", {"colo"}},
        RequiredCase{"RepeatedCharacterIsLeftOut", "a+bc", {"bc"}},
        RequiredCase{"CountedRepeat", "ab{2,3}cd", {"cd"}},
        RequiredCase{"LazyAndPossessiveRepeats", "xa*?yb++zz", {"zz"}},
        RequiredCase{"OnlyRepeatedText", "x{2}", {}},
        RequiredCase{"PlainAlternatives",
                     R"(\b(bitcoin|crypto) (wallet|investment)\b)",
                     {"bitcoin wallet", "bitcoin investment", "crypto wallet", "crypto investment"}},
        RequiredCase{"LinkExpression", R"(https?://[a-z0-9.-]+\.(xyz|top|click)/)", {".xyz/", ".top/", ".click/"}},
        RequiredCase{"OptionalGroup", "(abc)?def", {"def"}},
        RequiredCase{"EmptyAlternative", "(ab|)", {}},
        RequiredCase{"ClassEscapes", R"(\d{6,}@\w)", {"@"}},
        RequiredCase{"ClosingBracketFirstInClass", "[^]x]yz", {"yz"}},
        RequiredCase{"NamedClassInBrackets", "[[:alpha:]]+done", {"done"}},
        RequiredCase{"EscapedSlashAndDash", R"(a\/b\-c)", {"a/b-c"}, true},
        RequiredCase{"GroupsPassedOver", R"(\$[0-9]{1,3}(,[0-9]{3})+ (usd|dollars))", {" usd", " dollars"}},
        RequiredCase{"TooManyJoinedTexts", "(a|b|c|d)(e|f|g|h)(i|j)xy", {"ixy", "jxy"}},
        RequiredCase{"LookAheadPassedOver", "foo(?!bar)baz", {"foo"}},
        RequiredCase{"NestedGroupsPassedOver", "(a(b)c)xyz", {"xyz"}},
        RequiredCase{"NonCapturingAlternatives", "(?:ab|cd)ef", {"ef"}},
        RequiredCase{"EmptyExpression", "", {}},
        // Constructs that are not taken apart: nothing is required.
        RequiredCase{"InlineModes", "(?i)abc", {}},
        RequiredCase{"TopLevelAlternatives", "abc|xyz", {}},
        RequiredCase{"Quoting", R"(\Qa.b\E)", {}},
        RequiredCase{"WordBoundaryEscapes", R"(\<word\>)", {}},
        RequiredCase{"BackReference", R"((a)b\1)", {}},
        RequiredCase{"CommentGroup", "(?#note)abc", {}},
        RequiredCase{"ModeInsideGroup", "(a(?i)b)cd", {}},
        RequiredCase{"QuotingInsideGroup", R"((a\Q)\E)b)", {}},
        RequiredCase{"UnclosedGroup", "(ab", {}},
        RequiredCase{"BraceThatIsNoRepeat", "a{x}", {}},
        RequiredCase{"HexEscape", R"(\x41bc)", {}},
        RequiredCase{"UnclosedBrackets", "ab[cd", {}},
        RequiredCase{"NamedGroupPassedOver", "(?<word>ab)cd", {"cd"}},
        RequiredCase{"LookBehindPassedOver", "(?<=x)yz(?<!q)", {"yz"}},
        RequiredCase{"AtomicGroupPassedOver", "(?>ab|a)cd", {"cd"}},
        RequiredCase{"NamedClassAfterRange", "[a-z[:digit:]]+ok", {"ok"}},
        // Backtracking verbs, match-start resets, conditionals, recursion,
        // case and blank modes, back references, \G and the rarer forms of
        // groups and brackets: nothing is required, wherever they stand.
        RequiredCase{"AcceptVerb", "ab(*ACCEPT)cdef", {}},
        RequiredCase{"AcceptVerbLate", "abcd(*ACCEPT)ef", {}},
        RequiredCase{"AcceptVerbInsideGroup", "(?:a(*ACCEPT))bcd", {}},
        RequiredCase{"CommitVerb", "ab(*COMMIT)cd", {}},
        RequiredCase{"FailVerb", "(?:ab(*F))?cd", {}},
        RequiredCase{"SkipVerb", "a+(*SKIP)bcd", {}},
        RequiredCase{"PruneVerb", "(ab(*PRUNE))cd", {}},
        RequiredCase{"ThenVerb", "(?:a(*THEN)x|ab)cd", {}},
        RequiredCase{"MarkVerb", "(*MARK:m)abc", {}},
        RequiredCase{"ResetMatchStart", R"((ab\K)cd)", {}},
        RequiredCase{"Conditional", "(a)?(?(1)b|c)de", {}},
        RequiredCase{"Recursion", "a(?R)?bc", {}},
        RequiredCase{"SubroutineCall", "(ab)(?1)cd", {}},
        RequiredCase{"NamedSubroutineCall", "(?<n>ab)(?&n)cd", {}},
        RequiredCase{"PythonNamedCall", "(?P<n>ab)(?P>n)cd", {}},
        RequiredCase{"CaseModeOff", "(?-i)abc", {}},
        RequiredCase{"ScopedCaseMode", "(?i:ab)cd", {}},
        RequiredCase{"ExtendedMode", "(?x)a b c", {}},
        RequiredCase{"BackReferenceInsideGroup", R"((a)(b\1)cd)", {}},
        RequiredCase{"NamedBackReference", R"((?<n>a)\k<n>cd)", {}},
        RequiredCase{"ContinueAnchor", R"((\G)abc)", {}},
        RequiredCase{"UnknownEscapeInsideGroup", R"((\x41)bc)", {}},
        RequiredCase{"QuotingInsideBrackets", R"([\Q]\E]cd)", {}},
        RequiredCase{"ParenthesisInGroupName", "(?<a)b(c>xy)z", {}},
        RequiredCase{"CollatingElementInBrackets", "[[.a.]]bc", {}},
        RequiredCase{"EquivalenceClassInBrackets", "[[=a=]]bc", {}},
        RequiredCase{"NamedClassAsRangeEnd", "[!-[:alpha:]]abc", {}},
        RequiredCase{"WordStartInBrackets", "[[:<:]]abc", {}}),
    RowName<RequiredCase>);
// clang-format on

// ---------------------------------------------------------------------------
// Each construct above on a text that a wrong requirement would turn away:
// the result with the requirement is the result of a plain Boost search.

struct VerdictCase
{
    // Shown in failure output through the operator below.
    const char* name;
    std::string expression;
    // Chosen so that a requirement taken from the wrong part of the expression would skip it; for
    // "abcd(*ACCEPT)ef", "xxabcd" matches because the match ends at the verb, so demanding "ef"
    // would turn it away.
    std::string text;
    // Passed to both Boost and CPattern, so "CaseModeOff" checks that "(?-i)" inside the
    // expression wins over an outer ignore-case setting.
    bool ignoreCase = false;
};

std::ostream& operator<<(std::ostream& os, const VerdictCase& c)
{
    return os << c.name;
}

class PatternRequiredLiteralsVerdict : public ::testing::TestWithParam<VerdictCase>
{
};

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Constructs, PatternRequiredLiteralsVerdict,
    ::testing::Values(
        VerdictCase{"AcceptVerbLate", "abcd(*ACCEPT)ef", "xxabcd"},
        VerdictCase{"AcceptVerb", "ab(*ACCEPT)cdef", "xxab"},
        VerdictCase{"AcceptVerbInsideGroup", "(?:a(*ACCEPT))bcd", "xa"},
        VerdictCase{"CommitVerb", "ab(*COMMIT)cd", "xabcd"},
        VerdictCase{"FailVerb", "(?:ab(*F))?cd", "abcd"},
        VerdictCase{"SkipVerb", "a+(*SKIP)bcd", "aaabcd"},
        VerdictCase{"PruneVerb", "(ab(*PRUNE))cd", "abcd"},
        VerdictCase{"ThenVerb", "(?:a(*THEN)x|ab)cd", "abcd"},
        VerdictCase{"ResetMatchStart", R"((ab\K)cd)", "abcd"},
        VerdictCase{"Conditional", "(a)?(?(1)b|c)de", "cde"},
        VerdictCase{"Recursion", "a(?R)?bc", "aabcbc"},
        VerdictCase{"SubroutineCall", "(ab)(?1)cd", "ababcd"},
        VerdictCase{"NamedSubroutineCall", "(?<n>ab)(?&n)cd", "ababcd"},
        VerdictCase{"CaseModeOn", "(?i)ABC", "xabc"},
        VerdictCase{"CaseModeOff", "(?-i)abc", "ABC", true},
        VerdictCase{"ExtendedMode", "(?x)a b c", "abc"},
        VerdictCase{"BackReferenceInsideGroup", R"((a)(b\1)cd)", "abacd"},
        VerdictCase{"ContinueAnchor", R"((\G)abc)", "abc"},
        VerdictCase{"LookAhead", "foo(?!bar)baz", "foobaz"},
        VerdictCase{"LookBehind", "(?<=x)yz", "xyz"},
        VerdictCase{"Quoting", R"(\Qa.b\E)", "a.b"},
        VerdictCase{"ParenthesisInGroupName", "(?<a)b(c>xy)z", "xyz"},
        VerdictCase{"NamedClassAsRangeEnd", "[!-[:alpha:]]abc", "!:]abc"},
        VerdictCase{"WordStartInBrackets", "[[:<:]]abc", "abc"},
        VerdictCase{"PlainIgnoringCase", "Sale", "big SALE", true},
        VerdictCase{"PlainMatchingCase", "Sale", "big SALE"},
        VerdictCase{"RunIgnoringCase", "Sa[l]E", "big sALe", true}),
    RowName<VerdictCase>);
// clang-format on

// ---------------------------------------------------------------------------
// Passing over texts that lack the required text never changes a result:
// every expression on every text, ignoring case and not, finds exactly what
// a plain Boost search of the whole text finds.

namespace {

// Expressions for the full cross product with kTexts; several come from the table above, others
// add anchors around lazy wildcards, an empty match, a high byte and a look-behind inside the
// text.
const Texts kExpressions = {"abc",
                            R"(a\.b\*c)",
                            R"(a\.b.*?c)",
                            "^.ay$",
                            R"(^\(spam\)$)",
                            "sp[a4]m",
                            "colou?r",
                            "a+bc",
                            "ab{2,3}cd",
                            "xa*?yb++zz",
                            R"(\b(bitcoin|crypto) (wallet|investment)\b)",
                            R"(https?://[a-z0-9.-]+\.(xyz|top|click)/)",
                            "(abc)?def",
                            R"(\d{6,}@\w)",
                            "[^]x]yz",
                            "[[:alpha:]]+done",
                            R"(a\/b\-c)",
                            "(?i)ABC",
                            "abc|xyz",
                            R"(\Qa.b\E)",
                            R"(\<word\>)",
                            R"((a)b\1)",
                            "a{x}",
                            R"(^win.*?prize$)",
                            "^$",
                            "Sale",
                            R"(\$[0-9,]+ million)",
                            "caf\xE9",
                            R"(\$[0-9]{1,3}(,[0-9]{3})+ (usd|dollars))",
                            "foo(?!bar)baz",
                            "(a(b)c)xyz",
                            "(?:ab|cd)ef",
                            "x(?<=x)y",
                            "(a(?i)b)cd",
                            "Example Trading Ltd\\."};

// Texts that each satisfy or narrowly miss some expression above, with case variants, CR LF line
// breaks, an empty text and one with an embedded NUL.
const Texts kTexts = {"abc",
                      "ABC",
                      "xxAbCxx",
                      "a.b*c",
                      "A.B*C",
                      "a.bXYZc",
                      "pay",
                      "PAY",
                      "(spam)",
                      "(SPAM)",
                      "sp4m",
                      "SPAM",
                      "colour",
                      "COLOR",
                      "colr",
                      "aaabc",
                      "abbbcd",
                      "xyzz",
                      "xaaybbbzz",
                      "bitcoin wallet",
                      "Crypto Investment",
                      "bitcoin",
                      "http://cheap.xyz/",
                      "HTTPS://A.TOP/x",
                      "https://a.com/",
                      "def",
                      "abcdef",
                      "1234567@x",
                      "123@x",
                      "]yz",
                      "xyz",
                      "wordsdone",
                      "a/b-c",
                      "word",
                      "a word here",
                      "aba",
                      "abab",
                      "a{x}",
                      "win\r\na prize",
                      "one\r\nwin a prize\r\ntwo",
                      "",
                      "\r\n\r\n",
                      "big SALE",
                      "$4,500 million",
                      "caf\xE9",
                      "CAF\xC9",
                      std::string("x\0abc", 5),
                      "foobaz",
                      "foobarbaz",
                      "$1,000 usd",
                      "$12 dollars",
                      "abcxyz",
                      "cdef",
                      "xy",
                      "aBcd",
                      "Regards,\r\nExample Trading Ltd.\r\n",
                      "example trading ltd."};

// Runs the reference search with no requirements in play; gaveUp reports that regex_search threw,
// and then the result is false and must not be compared.
bool BoostFinds(const std::string& expression, const std::string& text, bool ignoreCase, bool& gaveUp)
{
    boost::regex regex;
    regex.imbue(std::locale::classic());
    // assign sits outside the try block, so an expression Boost cannot compile throws to the
    // caller; the generated test catches that itself.
    regex.assign(expression, ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
    gaveUp = false;
    try {
        // Searching through c_str stops at the first NUL, matching how CSearchText reads a text,
        // so "x\0abc" is seen as "x" by both sides.
        return boost::regex_search(text.c_str(), regex);
    } catch (const std::exception&) {
        gaveUp = true;
        return false;
    }
}

} // namespace

TEST_P(PatternRequiredLiteralsVerdict, SameAsPlainBoost)
{
    const auto& c = GetParam();
    bool gaveUp = false;
    const bool expected = BoostFinds(c.expression, c.text, c.ignoreCase, gaveUp);
    // A reference search that gave up says nothing about the expected result, so the row fails
    // outright.
    ASSERT_FALSE(gaveUp);
    CSearchText searched(c.text);
    EXPECT_EQ(CPattern(c.expression, c.ignoreCase).Search(searched) == CPattern::Result::found, expected);
}

// Each of the 35 expressions, ignoring case and not, is run over each of the 57 texts, and every
// verdict must match Boost's.
TEST(PatternRequiredLiteralsSearch, SameResultsAsAWholeSearch)
{
    for (const auto& expression : kExpressions) {
        for (const bool ignoreCase : {false, true}) {
            const CPattern pattern(expression, ignoreCase);
            for (const auto& text : kTexts) {
                // Names the failing combination, since one loop covers thousands of checks.
                SCOPED_TRACE("expression '" + expression + "' text '" + text + "'" +
                             (ignoreCase ? " ignoring case" : ""));
                bool gaveUp = false;
                const bool expected = BoostFinds(expression, text, ignoreCase, gaveUp);
                ASSERT_FALSE(gaveUp);
                CSearchText searched(text);
                EXPECT_EQ(pattern.Search(searched) == CPattern::Result::found, expected);
            }
        }
    }
}

// The same over expressions and texts put together from a fixed seed out of
// pieces that mix plain characters with every construct read above and
// some that end the reading.
TEST(PatternRequiredLiteralsSearch, SameResultsOnGeneratedExpressions)
{
    // Pieces mix parsed constructs with ones that stop the reading, such as "|", "(*ACCEPT)", "\K"
    // and "(?i)", so joined expressions hit both paths; some joins do not compile.
    const Texts pieces = {
        "a",     "b",        "ab",      "ba",       "B",      "x",       R"(\.)",     ".",           "a*",
        "b+?",   "x{2}",     "(a|b)",   "(ab|x)",   "(?:ab)", "(?=a)",   "(?!b)",     "[ab]",        "[^a]",
        "^",     "$",        R"(\b)",   R"(\w)",    "|",      "(a(b)?)", "(*ACCEPT)", "(*COMMIT)",   "(*F)",
        R"(\K)", "(?<n>ab)", "(?|a|b)", "(?>a|ab)", "(?<=a)", "(?i)",    "(?-i)",     "[[:alpha:]]", "[a-[:alpha:]]"};
    const Texts texts = {"", "a", "ab", "AB", "ba", "xab", "a.b", "abab", "xx", "bxx", "a\r\nb", "AbXba", "b.a"};
    // A fixed seed makes the same 3000 expressions come out on every run, so a failure can be
    // repeated.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // Returns bits 16 to 30 of the state, a value from 0 to 32767.
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string expression;
        // Each expression is one to five pieces: next() % 5 is 0 to 4, plus one.
        for (std::uint32_t count = 1 + next() % 5; count > 0; --count)
            expression += pieces[next() % pieces.size()];
        const bool ignoreCase = next() % 2 == 0;
        const CPattern pattern(expression, ignoreCase);
        for (const auto& text : texts) {
            bool gaveUp = false;
            bool expected = false;
            try {
                expected = BoostFinds(expression, text, ignoreCase, gaveUp);
            } catch (const std::exception&) {
                // Compile failure throws from assign inside BoostFinds and is caught here; one
                // failure covers every text, so the loop over texts ends.
                break; // does not compile: nothing to compare
            }
            CSearchText searched(text);
            // ASSERT stops at the first mismatch, so the log shows one failing expression and
            // text.
            ASSERT_EQ(pattern.Search(searched) == CPattern::Result::found, expected)
                << "expression '" << expression << "' text '" << text << "'" << (ignoreCase ? " ignoring case" : "");
        }
    }
}

// ---------------------------------------------------------------------------
// The text as searches read it.

TEST(PatternSearchText, ReadUpToTheFirstNul)
{
    // The NUL at index 2 ends the text as read, so "Cd" is never seen.
    const std::string text("Ab\0Cd", 5);
    CSearchText searched(text);
    EXPECT_FALSE(searched.IsEmpty());
    // GetLower folds the same prefix, giving "ab".
    EXPECT_EQ(searched.Get(), "Ab");
    EXPECT_EQ(searched.GetLower(), "ab");
}

TEST(PatternSearchText, EmptyOnlyWhenTheWholeTextIs)
{
    const std::string empty;
    // Two bytes, the first a NUL: the string is not empty, yet the readable text is.
    const std::string nulFirst("\0x", 2);
    EXPECT_TRUE(CSearchText(empty).IsEmpty());
    // Emptiness is judged on the whole string, while Get stops at the NUL and returns "".
    EXPECT_FALSE(CSearchText(nulFirst).IsEmpty());
    EXPECT_EQ(CSearchText(nulFirst).Get(), "");
}

TEST(PatternSearchText, LowerCaseTouchesAsciiCapitalsOnly)
{
    // Only A to Z change; punctuation, brackets and bytes above 0x7F pass through as they are.
    EXPECT_EQ(LowerAscii("Bob@Example.COM [Z] @\xC4\xD6\xFF"), "bob@example.com [z] @\xC4\xD6\xFF");
}

TEST(PatternSearchText, LowerCaseOfEveryByteAtEveryPlace)
{
    // Every byte value, at each of the eight places of a word and in the tail.
    for (std::size_t shift = 0; shift < 9; ++shift) {
        // shift runs from 0 to 8, so the 256 bytes start at each offset within an 8-byte word and
        // also past a full word.
        std::string text(shift, 'Q');
        std::string expected(shift, 'q');
        for (int value = 0; value < 256; ++value) {
            const char c = static_cast<char>(value);
            text += c;
            // Adding 32 maps 'A' (65) to 'a' (97) and 'Z' (90) to 'z' (122); every other byte is
            // expected unchanged.
            expected += value >= 'A' && value <= 'Z' ? static_cast<char>(value + 32) : c;
        }
        EXPECT_EQ(LowerAscii(text), expected) << "shift " << shift;
    }
}

TEST(PatternSearchText, ContainsText)
{
    EXPECT_TRUE(ContainsText("click here to unsubscribe", "here to"));
    // The spacing must match exactly: a double space is not found in a text with a single one.
    EXPECT_FALSE(ContainsText("click here to unsubscribe", "here  to"));
    // string_view keeps embedded NULs, so unlike CSearchText a NUL inside either argument is
    // compared as an ordinary byte.
    EXPECT_TRUE(ContainsText(std::string_view("a\0b", 3), std::string_view("\0b", 2)));
    // An empty needle is found in any text, while nothing but the empty needle is found in an
    // empty text.
    EXPECT_TRUE(ContainsText("abc", ""));
    EXPECT_FALSE(ContainsText("", "a"));
}
