/*
 * Checks case folding, UTF-8 repair, the ASCII test and the decoded search view with table rows
 * and direct tests. FoldCaseText folds each row, then folds the result again to show that folding
 * is stable. FoldCaseRepair compares RepairUtf8 with an optional result, where nullopt stands for
 * input with nothing to replace. The CSearchText tests build a raw and a decoded view of one text,
 * and check that only the decoded view's lower copy equals FoldCase. They also check that a
 * literal set attached with SetLiterals answers as a plain ContainsText search of the folded or
 * unfolded body does.
 */
#include "filter/FoldCase.h"
#include "filter/LiteralSet.h"
#include "filter/SearchText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Names each instantiated case after its row, so gtest needs every name in a suite to be distinct
// and made of letters, digits or underscores.
template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace

// ---------------------------------------------------------------------------
// FoldCase: every letter to its one case-folded form.

struct FoldRow
{
    const char* name;
    std::string text;
    std::string folded;
};

// Prints only the name, so a failing row is reported by name rather than by its raw, possibly
// ill-formed bytes.
std::ostream& operator<<(std::ostream& os, const FoldRow& c)
{
    return os << c.name;
}

class FoldCaseText : public ::testing::TestWithParam<FoldRow>
{
};

TEST_P(FoldCaseText, Folded)
{
    const auto& c = GetParam();
    EXPECT_EQ(FoldCase(c.text), c.folded);
    // Folding again changes nothing.
    EXPECT_EQ(FoldCase(c.folded), c.folded);
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, FoldCaseText,
    ::testing::Values(FoldRow{"Ascii", "Bob@Example.COM [Z]", "bob@example.com [z]"},
                      FoldRow{"GermanUmlauts", "ÄÖÜ äöü Größe", "äöü äöü größe"},
                      FoldRow{"GreekSigmas", "ΣΊΣΥΦΟΣ σίσυφος", "σίσυφοσ σίσυφοσ"},
                      FoldRow{"FinalSigma", "ς", "σ"},
                      FoldRow{"Cyrillic", "ПРИВЕТ Мир", "привет мир"},
                      FoldRow{"KelvinSign", "\u212A", "k"},
                      FoldRow{"LongS", "\u017Fale", "sale"},
                      FoldRow{"LongerForm", "\u023A", "\u2C65"},
                      FoldRow{"CjkStays", "中文 テスト", "中文 テスト"},
                      FoldRow{"IllFormedBytesStay", "A\xFF\xC3 B\xE2\x82", "a\xFF\xC3 b\xE2\x82"},
                      FoldRow{"NulStays", std::string("A\0B", 3), std::string("a\0b", 3)},
                      FoldRow{"Empty", "", ""}),
    RowName<FoldRow>);
// clang-format on

// ---------------------------------------------------------------------------
// RepairUtf8 and IsAsciiText.

struct RepairRow
{
    const char* name;
    std::string text;
    // Rows show that a truncated sequence such as \xE4\xB8 becomes a single U+FFFD, while each of
    // the three surrogate bytes becomes its own U+FFFD.
    std::optional<std::string> repaired;
};

std::ostream& operator<<(std::ostream& os, const RepairRow& c)
{
    return os << c.name;
}

class FoldCaseRepair : public ::testing::TestWithParam<RepairRow>
{
};

TEST_P(FoldCaseRepair, Repaired)
{
    const auto& c = GetParam();
    EXPECT_EQ(RepairUtf8(c.text), c.repaired);
}

INSTANTIATE_TEST_SUITE_P(Rows, FoldCaseRepair,
                         ::testing::Values(RepairRow{"AsciiIsWellFormed", "plain text", std::nullopt},
                                           RepairRow{"Utf8IsWellFormed", "Größe ς 中文 \U0001F600", std::nullopt},
                                           RepairRow{"Latin1Byte", "caf\xE9!", "caf\uFFFD!"},
                                           RepairRow{"TruncatedAtTheEnd", "ab\xE4\xB8", "ab\uFFFD"},
                                           RepairRow{"LoneContinuations", "\x80\x80x", "\uFFFD\uFFFDx"},
                                           RepairRow{"Surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
                                           RepairRow{"Overlong", "\xC0\xAF", "\uFFFD\uFFFD"}),
                         RowName<RepairRow>);

TEST(FoldCaseAscii, OnlyBytesBelow0x80)
{
    EXPECT_TRUE(IsAsciiText(""));
    // 0x7F is the highest byte that still counts as ASCII.
    EXPECT_TRUE(IsAsciiText("a long line of plain text\r\n\x7F"));
    // Moves one 0x80 byte through all 20 places, so the first, the last and every place between
    // are shown to be checked.
    for (std::size_t place = 0; place < 20; ++place) {
        std::string text(20, 'a');
        text[place] = '\x80';
        EXPECT_FALSE(IsAsciiText(text)) << place;
    }
}

// ---------------------------------------------------------------------------
// The decoded view of a text: kept well-formed, its lower-case copy folded.

TEST(FoldCaseDecodedText, LowerCopyIsTheFolding)
{
    const std::string text = "ΣΑΣ Ärger \u212Aelvin";
    CSearchText raw(text);
    CSearchText decoded(text, ETextView::decoded);
    // The raw view lowers ASCII letters only, so Σ, Ä and the Kelvin sign keep their form there.
    EXPECT_EQ(raw.GetLower(), LowerAscii(text));
    EXPECT_EQ(decoded.GetLower(), FoldCase(text));
    EXPECT_TRUE(decoded.Contains("σασ", true));
    EXPECT_TRUE(decoded.Contains("kelvin", true));
    // Without ignoring case, the decoded view searches the unfolded text, which holds "ΣΑΣ" rather
    // than "σασ".
    EXPECT_FALSE(decoded.Contains("σασ", false));
    EXPECT_FALSE(raw.Contains("σασ", true));
}

TEST(FoldCaseDecodedText, IllFormedTextIsRepaired)
{
    // The nine bytes hold a NUL at index 4, and both views stop reading there. The decoded view
    // replaces the lone \xE9 with U+FFFD, which makes IsAscii false, while the raw view keeps the
    // byte.
    const std::string text("Caf\xE9\0more", 9);
    CSearchText decoded(text, ETextView::decoded);
    EXPECT_EQ(decoded.Get(), "Caf\uFFFD");
    EXPECT_FALSE(decoded.IsAscii());
    CSearchText raw(text);
    EXPECT_EQ(raw.Get(), "Caf\xE9");
}

// Through a literal set, as bodies are searched: the literals that ignore
// case are found in the folded copy, the others in the text, and both the
// same as a search of each on its own.
TEST(FoldCaseDecodedText, LiteralScanMatchesSearchingEachLiteral)
{
    // Literals that ignore case are given in folded form, and those that keep case in their
    // original capitals. "nowhere" occurs in no body, so false answers are checked too.
    const std::vector<CLiteralSet::CEntry> entries = {{"größe", true},    {"GRÖSSE", false}, {"σίσυφοσ", true},
                                                      {"kelvin", true},   {"Kelvin", false}, {"sale now", true},
                                                      {"ΣΊΣΥΦΟΣ", false}, {"nowhere", true}};
    const CLiteralSet literals(entries);
    // The first body yields "kelvin" and "sale now" only by folding the Kelvin sign and the long
    // s. The empty body has no match for any literal.
    const std::vector<std::string> bodies = {"Die GRÖSSE zählt. ΣΊΣΥΦΟΣ \u212Aelvin \u017Fale now",
                                             "größe σίσυφος Kelvin", "", "plain ascii sale now"};
    for (const std::string& body : bodies) {
        CSearchText scanned(body, ETextView::decoded);
        scanned.SetLiterals(&literals);
        const std::string folded = FoldCase(body);
        for (const auto& [literal, ignoreCase] : entries) {
            SCOPED_TRACE(body + " / " + literal);
            // The expected answer is recomputed per literal: the folded body is searched when case
            // is ignored, and the body as given otherwise.
            EXPECT_EQ(scanned.Contains(literal, ignoreCase), ContainsText(ignoreCase ? folded : body, literal));
        }
    }
}
