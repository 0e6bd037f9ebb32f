#include "filter/AddressLists.h"
#include "filter/CompiledRegex.h"
#include "filter/FoldCase.h"
#include "filter/LiteralSet.h"
#include "filter/PatternMatch.h"
#include "filter/TextCondition.h"
#include "filter/UnicodeRegex.h"
#include "storage/MessageRule.h"

#include <boost/regex/icu.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kNormal = COND_ENABLED | COND_NORMAL;
constexpr std::uint32_t kWildcards = COND_ENABLED | COND_WILDCARDS;
constexpr std::uint32_t kRegex = COND_ENABLED | COND_REGEX;
constexpr std::uint32_t kCase = COND_MATCHCASE;

template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// A subject as it came and as a reader sees it.
const std::string kRawSubject = "=?UTF-8?Q?Gewinnspiel_f=C3=BCr_Sie?=";
const std::string kSubject = "Gewinnspiel für Sie";

// A search that Boost gives up on (nested repeats over a run of "a" never
// followed by the "b" at a line end), and a text where the same expression
// is found at once.
const std::string kRunOfA = "bx" + std::string(70, 'a');
const std::string kGiveUp = "(a*)*b$";

} // namespace

struct ViewRow
{
    const char* name;
    std::string raw;
    std::string decoded;
    int op;
    std::uint32_t flags;
    std::string value;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const ViewRow& c)
{
    return os << c.name;
}

// Each row compiled for the one test (as with caching off) and compiled
// once and tested twice (as a check keeps it).
class DecodedViewMatch : public ::testing::TestWithParam<ViewRow>
{
};

TEST_P(DecodedViewMatch, CompiledEachTime)
{
    const auto& c = GetParam();
    EXPECT_EQ(MatchTextViews(c.raw, c.decoded, c.op, c.flags, c.value), c.expected);
}

TEST_P(DecodedViewMatch, CompiledOnce)
{
    const auto& c = GetParam();
    const CTextCondition condition(c.op, c.flags, c.value);
    CTextViews views(c.raw, c.decoded);
    EXPECT_EQ(condition.Test(views), c.expected);
    EXPECT_EQ(condition.Test(views), c.expected);
}

// The either-view rule: value x operator x which views hold the value.
// "Gewinnspiel" is in both views, "für" only in the decoded one, "=C3=BC"
// only in the raw one, "Lotto" in neither.
INSTANTIATE_TEST_SUITE_P(
    EitherView, DecodedViewMatch,
    ::testing::Values(
        ViewRow{"ContainsBoth", kRawSubject, kSubject, OP_CONTAINS, kNormal, "gewinnspiel", true},
        ViewRow{"ContainsDecodedOnly", kRawSubject, kSubject, OP_CONTAINS, kNormal, "FÜR", true},
        ViewRow{"ContainsRawOnly", kRawSubject, kSubject, OP_CONTAINS, kNormal, "=C3=BC", true},
        ViewRow{"ContainsNeither", kRawSubject, kSubject, OP_CONTAINS, kNormal, "Lotto", false},
        ViewRow{"DoesNotContainBoth", kRawSubject, kSubject, OP_NOTCONTAINS, kNormal, "gewinnspiel", false},
        ViewRow{"DoesNotContainDecodedOnly", kRawSubject, kSubject, OP_NOTCONTAINS, kNormal, "FÜR", false},
        ViewRow{"DoesNotContainRawOnly", kRawSubject, kSubject, OP_NOTCONTAINS, kNormal, "=C3=BC", false},
        ViewRow{"DoesNotContainNeither", kRawSubject, kSubject, OP_NOTCONTAINS, kNormal, "Lotto", true},
        ViewRow{"IsBoth", "Hello", "Hello", OP_IS, kNormal, "hello", true},
        ViewRow{"IsDecodedOnly", kRawSubject, kSubject, OP_IS, kNormal, "gewinnspiel FÜR sie", true},
        ViewRow{"IsRawOnly", kRawSubject, kSubject, OP_IS, kNormal, kRawSubject, true},
        ViewRow{"IsNeither", kRawSubject, kSubject, OP_IS, kNormal, "Gewinnspiel", false},
        ViewRow{"IsNotBoth", "Hello", "Hello", OP_ISNOT, kNormal, "hello", false},
        ViewRow{"IsNotDecodedOnly", kRawSubject, kSubject, OP_ISNOT, kNormal, "gewinnspiel FÜR sie", false},
        ViewRow{"IsNotRawOnly", kRawSubject, kSubject, OP_ISNOT, kNormal, kRawSubject, false},
        ViewRow{"IsNotNeither", kRawSubject, kSubject, OP_ISNOT, kNormal, "Gewinnspiel", true},
        // An empty view satisfies nothing: with the decoded view empty, every
        // verdict is the raw text's alone; with both empty, none holds.
        ViewRow{"EmptyDecodedContains", "Hello", "", OP_CONTAINS, kNormal, "hello", true},
        ViewRow{"EmptyDecodedDoesNotContain", "Hello", "", OP_NOTCONTAINS, kNormal, "bye", true},
        ViewRow{"EmptyDecodedIsNot", "Hello", "", OP_ISNOT, kNormal, "hello", false},
        ViewRow{"BothEmptyDoesNotContain", "", "", OP_NOTCONTAINS, kNormal, "x", false},
        ViewRow{"BothEmptyIsNot", "", "", OP_ISNOT, kNormal, "x", false},
        ViewRow{"EmptyRawDecodedDoesNotContain", "", "abc", OP_NOTCONTAINS, kNormal, "x", true},
        // A failed search: a view where the value is found decides; else the
        // condition holds under no operator.
        ViewRow{"GivenUpRawFoundDecoded", kRunOfA, "ab", OP_CONTAINS, kRegex, kGiveUp, true},
        ViewRow{"GivenUpRawFoundDecodedNegated", kRunOfA, "ab", OP_NOTCONTAINS, kRegex, kGiveUp, false},
        ViewRow{"GivenUpDecodedFoundRaw", "ab", kRunOfA + "ä", OP_CONTAINS, kRegex, kGiveUp, true},
        ViewRow{"GivenUpRawNotFoundDecoded", kRunOfA, "xyz", OP_NOTCONTAINS, kRegex, kGiveUp, false},
        ViewRow{"GivenUpDecodedNotFoundRaw", "xyz", kRunOfA + "ä", OP_NOTCONTAINS, kRegex, kGiveUp, false},
        ViewRow{"DoesNotCompileDoesNotContain", "xyz", "äöü", OP_NOTCONTAINS, kRegex, "(abc", false},
        // Many lazy runs over a short text: searched over its characters,
        // the search ends at once as it does over bytes (over UTF-8 it took
        // seconds and then gave up).
        ViewRow{"LazyRunsEndAtOnce", "", "1e\uFFFD\x03l\uFFFD\uFFFDx+\uFFFD\x07\x08x?", OP_NOTCONTAINS,
                kWildcards | kCase, "*?" + std::string(23, '*') + "r\x03", true},
        // Codes that are not text operators.
        ViewRow{"CodeFive", "abc", "abc", 5, kNormal, "abc", false}),
    RowName<ViewRow>);

// Unicode case folding on the decoded view, in the three modes, with Match
// Case off and on. The raw view is the same subject encoded, which none of
// these values match.
const std::string kRawGreek = "=?UTF-8?B?zqPOr8+Dz4XPhs6/z4I=?=";

INSTANTIATE_TEST_SUITE_P(
    Folding, DecodedViewMatch,
    ::testing::Values(
        ViewRow{"UmlautNormal", "=?x?Q?=C3=84rger?=", "Ärger", OP_CONTAINS, kNormal, "ärger", true},
        ViewRow{"UmlautNormalMatchCase", "=?x?Q?=C3=84rger?=", "Ärger", OP_CONTAINS, kNormal | kCase, "ärger", false},
        ViewRow{"UmlautWildcards", "=?x?Q?=C3=84rger?=", "Ärger", OP_IS, kWildcards, "ä*R", true},
        ViewRow{"UmlautWildcardsMatchCase", "=?x?Q?=C3=84rger?=", "Ärger", OP_IS, kWildcards | kCase, "ä*R", false},
        ViewRow{"UmlautRegex", "=?x?Q?=C3=84rger?=", "Ärger", OP_CONTAINS, kRegex, "^ä[r]+GER$", true},
        ViewRow{"UmlautRegexMatchCase", "=?x?Q?=C3=84rger?=", "Ärger", OP_CONTAINS, kRegex | kCase, "^ä", false},
        ViewRow{"SigmasNormal", kRawGreek, "Σίσυφος", OP_IS, kNormal, "ΣΊΣΥΦΟΣ", true},
        ViewRow{"FinalSigmaNormal", kRawGreek, "Σίσυφος", OP_CONTAINS, kNormal, "φοσ", true},
        ViewRow{"SigmasNormalMatchCase", kRawGreek, "Σίσυφος", OP_IS, kNormal | kCase, "ΣΊΣΥΦΟΣ", false},
        ViewRow{"SigmasWildcards", kRawGreek, "Σίσυφος", OP_IS, kWildcards, "σ*ς", true},
        ViewRow{"SigmasWildcardsMatchCase", kRawGreek, "Σίσυφος", OP_IS, kWildcards | kCase, "σ*ς", false},
        ViewRow{"SigmasRegex", kRawGreek, "Σίσυφος", OP_CONTAINS, kRegex, "^σ.σ.φ[οx]σ$", true},
        ViewRow{"SigmasRegexMatchCase", kRawGreek, "Σίσυφος", OP_CONTAINS, kRegex | kCase, "^σ", false},
        ViewRow{"CyrillicNormal", "=?KOI8-R?B?8NLJ18XU?=", "Привет", OP_IS, kNormal, "ПРИВЕТ", true},
        ViewRow{"CyrillicNormalMatchCase", "=?KOI8-R?B?8NLJ18XU?=", "Привет", OP_IS, kNormal | kCase, "ПРИВЕТ", false},
        ViewRow{"CyrillicWildcards", "=?KOI8-R?B?8NLJ18XU?=", "Привет", OP_IS, kWildcards, "п?ивет", true},
        ViewRow{"CyrillicRegex", "=?KOI8-R?B?8NLJ18XU?=", "Привет", OP_CONTAINS, kRegex, "(?:ПРИ|x)вет", true},
        ViewRow{"CyrillicRegexMatchCase", "=?KOI8-R?B?8NLJ18XU?=", "Привет", OP_CONTAINS, kRegex | kCase, "ПРИ", false},
        ViewRow{"KelvinSignNormal", "=?x?Q?=E2=84=AAelvin?=", "\u212Aelvin", OP_IS, kNormal, "KELVIN", true},
        ViewRow{"KelvinSignNormalMatchCase", "=?x?Q?=E2=84=AAelvin?=", "\u212Aelvin", OP_IS, kNormal | kCase, "Kelvin",
                false},
        ViewRow{"KelvinSignWildcards", "=?x?Q?=E2=84=AAelvin?=", "\u212Aelvin", OP_IS, kWildcards, "k*N", true},
        ViewRow{"KelvinSignRegex", "=?x?Q?=E2=84=AAelvin?=", "\u212Aelvin", OP_CONTAINS, kRegex, "^[k]el", true},
        ViewRow{"KelvinValueAsciiText", "=?x?Q?kelvin?=", "kelvin", OP_IS, kNormal, "\u212Aelvin", true},
        ViewRow{"LongSNormal", "=?x?Q?=C5=BFale?=", "\u017Fale", OP_IS, kNormal, "SALE", true},
        ViewRow{"LongSRegexMatchCase", "=?x?Q?=C5=BFale?=", "\u017Fale", OP_IS, kRegex | kCase, "sale", false},
        // The raw view keeps the byte reading: only ASCII letters fold.
        ViewRow{"RawViewFoldsAsciiOnly", "Ärger", "", OP_CONTAINS, kNormal, "ärger", false}),
    RowName<DecodedViewMatch::ParamType>);

// A dot, "?" and a counted repeat take one character on the decoded view,
// not one byte; the raw view keeps reading bytes.
INSTANTIATE_TEST_SUITE_P(
    Characters, DecodedViewMatch,
    ::testing::Values(
        ViewRow{"DotIsOneCharacter", "=?x?Q?Gr=C3=B6=C3=9Fe?=", "Größe", OP_IS, kRegex, "^Gr..e$", true},
        ViewRow{"CountedDots", "=?x?Q?Gr=C3=B6=C3=9Fe?=", "Größe", OP_IS, kRegex, "^.{5}$", true},
        ViewRow{"QuestionMarkIsOneCharacter", "=?x?B?5Lit5paH?=", "中文", OP_IS, kWildcards, "??", true},
        ViewRow{"QuestionMarkNotOneByte", "=?x?B?5Lit5paH?=", "中文", OP_IS, kWildcards, "??????", false},
        ViewRow{"OptionalCharacterNotByte", "=?x?Q?B=C3=A4r?=", "Bär", OP_IS, kRegex, "^Bä?r$", true},
        ViewRow{"OptionalCharacterAbsent", "=?x?Q?Br?=", "Br", OP_IS, kRegex, "^Bä?r$", true},
        ViewRow{"WordClassHoldsLetters", "=?x?B?zqPOr8+Dz4XPhs6/z4I=?=", "Σίσυφος", OP_IS, kRegex, "^\\w{7}$", true},
        ViewRow{"BracketOfCharacters", "=?x?Q?B=C3=A4r?=", "Bär", OP_CONTAINS, kRegex, "B[äö]r", true},
        ViewRow{"SameTextBothViewsBytesAndCharacters", "Größe", "Größe", OP_IS, kRegex, "^.{5}$", true},
        ViewRow{"RawViewDotIsOneByte", "Größe", "", OP_IS, kRegex, "^.{5}$", false},
        ViewRow{"LinesOfTheDecodedText", "x", "Hallo\r\nGrüße\r\nTschüss", OP_IS, kNormal, "grüße", true}),
    RowName<DecodedViewMatch::ParamType>);

// ---------------------------------------------------------------------------
// The Regular Expression Tester: the typed text as both views.

struct TesterRow
{
    const char* name;
    std::string text;
    std::string expression;
    bool ignoreCase;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const TesterRow& c)
{
    return os << c.name;
}

class DecodedViewRegexTester : public ::testing::TestWithParam<TesterRow>
{
};

TEST_P(DecodedViewRegexTester, Found)
{
    const auto& c = GetParam();
    EXPECT_EQ(RegexSearchViews(c.text, c.text, c.expression, c.ignoreCase), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DecodedViewRegexTester,
                         ::testing::Values(TesterRow{"AsciiAsBefore", "xxabcxx", "abc", false, true},
                                           TesterRow{"AsciiCaseMatters", "ABC", "abc", false, false},
                                           TesterRow{"AsciiCaseIgnored", "ABC", "abc", true, true},
                                           TesterRow{"UmlautCaseIgnored", "ÄRGER", "ärger", true, true},
                                           TesterRow{"UmlautCaseMatters", "ÄRGER", "ärger", false, false},
                                           TesterRow{"FinalSigma", "ΟΔΟΣ", "οδος", true, true},
                                           TesterRow{"DotIsOneCharacter", "Größe", "^Gr.ße$", false, true},
                                           TesterRow{"BytesStillFound", "Größe", "Gr\\xC3", false, true},
                                           TesterRow{"InvalidExpression", "(abc", "(abc", false, false},
                                           TesterRow{"EmptyExpression", "abc", "", false, false}),
                         RowName<TesterRow>);

// ---------------------------------------------------------------------------
// The lists on both views: the raw text lower-cased against the entries, and
// the decoded text folded against the folded entries.

TEST(DecodedViewLists, EitherViewHoldsAnEntry)
{
    // As loaded: ASCII capitals made small, others as written.
    const CStringArray lowered = {"gewinnspiel", "grÜn", "=?utf-8?"};
    const CStringArray folded = FoldList(lowered);
    EXPECT_EQ(folded, (CStringArray{"gewinnspiel", "grün", "=?utf-8?"}));
    struct Row
    {
        std::string raw, decoded;
        bool listed;
    } rows[] = {{"=?UTF-8?Q?Gewinnspiel?=", "Gewinnspiel", true},
                {"=?ISO-8859-1?Q?Gr=FCn?=", "Grün", true},
                {"=?ISO-8859-1?Q?Gr=FCn?=", "", false},
                {"=?UTF-8?Q?Gr=C3=BCn?=", "", true}, // an entry of the raw text
                {"Hello", "Hello", false},
                {"Gr\xDCn", "GRÜN", true},
                {"", "", false}};
    for (auto& row : rows) {
        CTextViews views(row.raw, row.decoded);
        EXPECT_EQ(ListContains(views, lowered, folded), row.listed) << row.raw << " / " << row.decoded;
    }
}

TEST(DecodedViewLists, AlikeViewsAreTheSameAsciiText)
{
    const CStringArray list = {"spam"};
    const std::string text = "Spammer <x@y>";
    CTextViews alike(text, text);
    EXPECT_TRUE(alike.AreAlike());
    EXPECT_TRUE(ListContains(alike, list, list));
    const std::string other = "Spammér";
    CTextViews nonAscii(other, other);
    EXPECT_FALSE(nonAscii.AreAlike());
    const std::string shorter = "Spammer";
    CTextViews differ(text, shorter);
    EXPECT_FALSE(differ.AreAlike());
}

// ---------------------------------------------------------------------------
// The prefilter on the decoded view: a search that first looks for the texts
// every match requires (on their own, and through a literal set as for
// bodies) finds exactly what a plain Unicode search of the same text finds:
// boost::u32regex_search where case counts; where case is ignored (also by
// "(?i)"), the same search without the prefilter (CUnicodeRegex), whose
// folding makes "ς" and "σ" one letter where u32regex's lower-casing does
// not.

namespace {

// Whether a plain search of the decoded view finds the expression in text;
// false when it does not compile or gives up. Where text and expression are
// both ASCII, characters are bytes and the byte search answers.
bool PlainUnicodeFinds(const std::string& expression, const std::string& text, bool ignoreCase)
{
    const CCompiledRegex compiled = CompileRegex(expression, ignoreCase);
    if (!compiled.m_regex)
        return false;
    const std::string searched = text.substr(0, text.find('\0'));
    if (IsAsciiText(searched) && IsAsciiText(compiled.m_text))
        return boost::regex_search(searched, *compiled.m_regex);
    if (ignoreCase || compiled.m_text.find("(?i") != std::string::npos)
        return CUnicodeRegex(compiled.m_text, ignoreCase).Search(Utf8Characters(searched)).value_or(false);
    try {
        return boost::u32regex_search(searched, boost::make_u32regex(compiled.m_text, boost::regex::perl));
    } catch (const std::exception&) {
        // Not compiled as Unicode: the byte search answers for it.
        return boost::regex_search(searched, *compiled.m_regex);
    }
}

// The same through CPattern on a decoded view: alone, and with a literal
// set holding the required texts, which a body scan would look for.
void ExpectPrefilterExact(const std::string& expression, const std::string& text, bool ignoreCase)
{
    const bool expected = PlainUnicodeFinds(expression, text, ignoreCase);
    const CPattern pattern(expression, ignoreCase);
    CSearchText alone(text, ETextView::decoded);
    ASSERT_EQ(pattern.Search(alone) == CPattern::Result::found, expected)
        << "expression '" << expression << "' text '" << text << "'" << (ignoreCase ? " ignoring case" : "");
    std::vector<CLiteralSet::CEntry> entries;
    for (const std::string& required : pattern.GetRequiredTexts())
        entries.emplace_back(required, ignoreCase);
    const CLiteralSet literals(entries);
    CSearchText scanned(text, ETextView::decoded);
    scanned.SetLiterals(&literals);
    ASSERT_EQ(pattern.Search(scanned) == CPattern::Result::found, expected)
        << "scanned: expression '" << expression << "' text '" << text << "'" << (ignoreCase ? " ignoring case" : "");
}

const std::vector<std::string> kUnicodeTexts = {"",         "a",        "ä",       "Ä",          "aÄb",
                                                "ΣΑΣ",      "σας",      "ς",       "\u017Fk",    "\u212Aelvin",
                                                "KELVIN",   "straße",   "STRASSE", "ab",         "ÄB",
                                                "a\r\nä",   "Größe",    "größe",   "ПРИВЕТ мир", "中文 abcd 中文",
                                                "xäx",      "ÄRGERNIS", "prize",   "PRİZE",      "\u017Fale",
                                                "bäckerei", "BÄCKEREI", "Ab\u017F"};

} // namespace

TEST(DecodedViewPrefilter, SameAsAPlainUnicodeSearch)
{
    const std::vector<std::string> expressions = {
        "ä",     "Ä",     "ä?",      "a?ä",    "äb",           "ÄB",    "ß",         "σας",         "ΣΑΣ",
        "ς",     "s",     "k",       "kelvin", "\u212Aelvin",  "sale",  "\u017Fale", "ab",          "a.b",
        "gr.ße", "größe", "^größe$", "(ä|b)",  "(ärger|x)nis", "[äö]",  "\\w+",      "ПРИВЕТ",      "мир",
        "中文",  "文 ab", "prize",   "a\\.b",  "b(?=ä)",       "(?i)ä", "x[^a]x",    "bäcker(ei)?", "^\\w{5}$",
        "K",     "S",     "\u017F",  "\u212A"};
    for (const std::string& expression : expressions) {
        for (const bool ignoreCase : {false, true}) {
            for (const std::string& text : kUnicodeTexts)
                ExpectPrefilterExact(expression, text, ignoreCase);
        }
    }
}

// The same over expressions put together from a fixed seed out of pieces
// that mix ASCII, letters of other scripts and the constructs the required
// texts are read from.
TEST(DecodedViewPrefilter, SameOnGeneratedExpressions)
{
    const std::vector<std::string> pieces = {
        "a",    "b",      "ab", "x", "K",   "k",   "s",   "ä",    "Ä",     "σ",        "Σ",       "ς",
        "ſ",    "\u212A", "中", ".", "a*",  "ä?",  "b+?", "x{2}", "(a|ä)", "(ab|x)",   "(?:äb)",  "(?=a)",
        "[ab]", "[^ä]",   "^",  "$", "\\b", "\\w", "|",   "(?i)", "\\.",   "(?<n>ab)", "(?>a|ab)"};
    std::uint32_t state = 4242;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string expression;
        for (std::uint32_t count = 1 + next() % 4; count > 0; --count)
            expression += pieces[next() % pieces.size()];
        const bool ignoreCase = next() % 2 == 0;
        for (std::size_t t = next() % 4; t < kUnicodeTexts.size(); t += 4)
            ExpectPrefilterExact(expression, kUnicodeTexts[t], ignoreCase);
    }
}

// A decoded text longer than the characters' copy is searched over its
// UTF-8 in place, with the same Unicode semantics: a dot is one character
// and case folds beyond ASCII, also past the first megabyte.
TEST(DecodedViewLongText, SearchedInPlaceWithUnicodeSemantics)
{
    const std::string filler(CSearchText::kCharacterCopyLimit + 4096, 'x');
    const std::string decoded = filler + " Größe ΣΑΣ\r\n";
    struct Row
    {
        std::uint32_t flags;
        const char* value;
        bool found;
    } rows[] = {{kRegex, "gr.ße", true},        {kRegex, "gr..ße", false},        {kRegex, "σας$", true},
                {kRegex | kCase, "σας", false}, {kRegex, "x{3} Gr\\w{3} ", true}, {kNormal, "GRÖSSE", false}};
    for (const Row& row : rows) {
        EXPECT_EQ(MatchTextViews(filler, decoded, OP_CONTAINS, row.flags, row.value), row.found) << row.value;
        EXPECT_EQ(MatchTextViews(filler, decoded, OP_NOTCONTAINS, row.flags, row.value), !row.found) << row.value;
    }
}

// Boost 1.74's parser reads one character past the end of an expression
// that ends in "(?3". ICU's reading of extended mode can leave such an end
// where the bytes read a comment (a "#" comment ends at U+2028 only for
// ICU): the expression is read as characters from a buffer that holds a 0
// past its end, which the sanitizers' run of these tests checks.
TEST(DecodedViewExpressionEnd, AGroupCallCutShortAtTheEndIsReadWithinTheBuffer)
{
    const std::string expression = "(?x)#\xE2\x80\xA8(?3";
    const std::optional<std::vector<std::int32_t>> characters = CUnicodeRegex::ExpressionCharacters(expression);
    ASSERT_TRUE(characters.has_value());
    EXPECT_EQ(*characters, (std::vector<std::int32_t>{'(', '?', 'x', ')', '#', 0x2028, '(', '?', '3', 0}));
    EXPECT_FALSE(CUnicodeRegex::ExpressionCharacters("\xC3(").has_value());
    for (const bool ignoreCase : {false, true}) {
        EXPECT_FALSE(CUnicodeRegex(expression, ignoreCase).IsCompiled());
        const CCompiledRegex compiled = CompileRegex(expression, ignoreCase);
        EXPECT_TRUE(compiled.m_regex.has_value()) << compiled.m_error;
        EXPECT_FALSE(CharacterSearchMayNotEnd(compiled.m_text, ignoreCase));
    }
}
