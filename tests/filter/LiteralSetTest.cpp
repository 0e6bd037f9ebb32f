#include "filter/LiteralSet.h"
#include "filter/SearchText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Wanted
{
    std::string literal;
    bool ignoreCase;
};

// What a search of each literal on its own says: the answer a scan must
// give.
std::vector<bool> SearchedOneByOne(const std::string& text, const std::vector<Wanted>& wanted)
{
    const std::string lower = LowerAscii(text);
    std::vector<bool> found;
    for (const Wanted& w : wanted)
        found.push_back(ContainsText(w.ignoreCase ? lower : text, w.literal));
    return found;
}

// Both ways of scanning, each to be tested (the nibble masks fall back to
// the hashed windows on a processor without byte shuffles).
constexpr CLiteralSet::EScanMethod kMethods[] = {CLiteralSet::EScanMethod::hashedWindows,
                                                 CLiteralSet::EScanMethod::nibbleMasks};

std::string MethodName(CLiteralSet::EScanMethod method)
{
    return method == CLiteralSet::EScanMethod::hashedWindows ? "hashed windows" : "nibble masks";
}

CLiteralSet SetOf(const std::vector<Wanted>& wanted)
{
    std::vector<CLiteralSet::CEntry> entries;
    for (const Wanted& w : wanted)
        entries.emplace_back(w.literal, w.ignoreCase);
    return CLiteralSet(entries);
}

class CRandom
{
public:
    explicit CRandom(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next(std::uint32_t below)
    {
        m_state = m_state * 1103515245u + 12345u;
        return ((m_state >> 16) & 0x7FFF) % below;
    }

private:
    std::uint32_t m_state;
};

struct ScanCase
{
    const char* name;
    std::string text;
    std::vector<Wanted> wanted;
    std::vector<bool> found;
};

std::ostream& operator<<(std::ostream& os, const ScanCase& c)
{
    return os << c.name;
}

} // namespace

class LiteralSetScan : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(LiteralSetScan, FindsWhatASearchFinds)
{
    const ScanCase& c = GetParam();
    const CLiteralSet set = SetOf(c.wanted);
    for (const auto method : kMethods)
        EXPECT_EQ(set.Scan(c.text, method), c.found) << MethodName(method);
    EXPECT_EQ(SearchedOneByOne(c.text, c.wanted), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LiteralSetScan,
    ::testing::Values(
        ScanCase{
            "AtStartAndAtEnd", "unsubscribe here, or claim your prize", {{"unsu", true}, {"rize", true}}, {true, true}},
        ScanCase{"IgnoringCase", "Click HERE to Unsubscribe", {{"here to", true}, {"unsubscribe", true}}, {true, true}},
        ScanCase{"CaseKept", "Click HERE to Unsubscribe", {{"HERE to", false}, {"here to", false}}, {true, false}},
        ScanCase{"CapitalsInALiteralThatIgnoresCase", "FREE MONEY", {{"FREE MONEY", true}}, {false}},
        // '@' and '`', '[' and '{', '\r' and '-' share the hashed form but
        // are different bytes.
        ScanCase{"BytesOnlyTheHashFolds",
                 "mail`example.com {x} a\rb",
                 {{"mail@example", true}, {"[x]}", false}, {"a-b ", true}},
                 {false, false, false}},
        ScanCase{"OverlappingOccurrences",
                 "aaaaab",
                 {{"aaab", false}, {"aaaaa", false}, {"aaaaaa", false}},
                 {true, true, false}},
        ScanCase{"SharedStartFoundLater", "abcdef abcdxy", {{"abcdef", false}, {"abcdxy", false}}, {true, true}},
        ScanCase{"SameTextBothWays", "Act Now", {{"act now", true}, {"act now", false}}, {true, false}},
        ScanCase{"TextShorterThanAWindow", "abc", {{"abcd", false}}, {false}},
        ScanCase{"CutShortAtTheEnd", "lose weight fas", {{"lose weight fast", true}}, {false}},
        ScanCase{"HighBytes",
                 "gr\xFC\xDF"
                 "e aus K\xF6ln",
                 {{"\xFC\xDF"
                   "e a",
                   false},
                  {"k\xF6ln", true}},
                 {true, true}},
        ScanCase{"EmptyText", "", {{"abcd", true}}, {false}}));

TEST(LiteralSet, TakesEachTextOnceAndNoShortOnes)
{
    const CLiteralSet set({{"viagra", true}, {"viagra", true}, {"viagra", false}, {"usd", true}, {"", true}});
    EXPECT_EQ(set.GetSize(), 2u);
    EXPECT_EQ(set.Find("viagra", true), 0u);
    EXPECT_EQ(set.Find("viagra", false), 1u);
    EXPECT_FALSE(set.Find("usd", true));
    EXPECT_FALSE(set.Find("VIAGRA", true));
}

// Each length of literal (which sets how far apart the scan looks) found at
// every place of a text, with and without case, and only there.
TEST(LiteralSet, FindsEveryLengthAtEveryPlace)
{
    for (std::size_t length = CLiteralSet::kMinLength; length <= 20; ++length) {
        std::string literal;
        for (std::size_t i = 0; i < length; ++i)
            literal += static_cast<char>('a' + i % 26);
        // Another text of the same length keeps the scan's step as it is.
        const std::vector<Wanted> wanted = {{literal, true}, {std::string(length, 'q'), false}};
        const CLiteralSet set = SetOf(wanted);
        for (std::size_t place = 0; place <= 30; ++place) {
            std::string text(place, '.');
            text += literal;
            text += std::string(30 - place, '.');
            SCOPED_TRACE("length " + std::to_string(length) + " place " + std::to_string(place));
            for (const auto method : kMethods) {
                std::string changed = text;
                EXPECT_EQ(set.Scan(changed, method), (std::vector<bool>{true, false})) << MethodName(method);
                changed[place] = 'A';
                EXPECT_EQ(set.Scan(changed, method), (std::vector<bool>{true, false})) << MethodName(method);
                changed[place + length - 1] = '!';
                EXPECT_EQ(set.Scan(changed, method), (std::vector<bool>{false, false})) << MethodName(method);
            }
        }
    }
}

// Sets of literals and texts put together from a fixed seed out of a few
// characters (capitals and bytes that fold alike among them), the literals
// also planted into the texts: a scan answers exactly as a search of each.
TEST(LiteralSet, SameAnswersAsOneSearchEachOnGeneratedTexts)
{
    const std::string alphabet = "abAB@` \r-";
    CRandom random(2024);
    const auto piece = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i)
            s += alphabet[random.Next(static_cast<std::uint32_t>(alphabet.size()))];
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        std::vector<Wanted> wanted;
        for (std::uint32_t count = 1 + random.Next(12); count > 0; --count) {
            const bool ignoreCase = random.Next(2) == 0;
            std::string literal = piece(CLiteralSet::kMinLength + random.Next(8));
            wanted.push_back({ignoreCase ? LowerAscii(literal) : literal, ignoreCase});
        }
        std::string text = piece(random.Next(60));
        for (std::uint32_t planted = random.Next(3); planted > 0; --planted) {
            const std::string& literal = wanted[random.Next(static_cast<std::uint32_t>(wanted.size()))].literal;
            text.insert(random.Next(static_cast<std::uint32_t>(text.size() + 1)), literal);
        }
        const CLiteralSet set = SetOf(wanted);
        // Repeated literals are taken once; the scan answers per number.
        const std::vector<bool> oneByOne = SearchedOneByOne(text, wanted);
        for (const auto method : kMethods) {
            const std::vector<bool> scanned = set.Scan(text, method);
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                const auto number = set.Find(wanted[i].literal, wanted[i].ignoreCase);
                ASSERT_TRUE(number);
                ASSERT_EQ(scanned[*number], oneByOne[i])
                    << MethodName(method) << ", round " << round << " literal '" << wanted[i].literal << "'"
                    << (wanted[i].ignoreCase ? " ignoring case" : "") << " text '" << text << "'";
            }
        }
    }
}

// A keyword list of thousands of entries: more than the masks take, so the
// hashed windows answer, with bitmaps grown to match.
TEST(LiteralSet, ThousandsOfTexts)
{
    CRandom random(77);
    const auto word = [&random] {
        std::string w;
        for (std::uint32_t length = CLiteralSet::kMinLength + random.Next(9); length > 0; --length)
            w += static_cast<char>('a' + random.Next(26));
        return w;
    };
    std::vector<Wanted> wanted;
    for (int i = 0; i < 3000; ++i)
        wanted.push_back({word(), i % 3 != 0});
    std::string text;
    while (text.size() < 20000)
        text += word() + (random.Next(50) == 0 ? wanted[random.Next(3000)].literal : std::string(" "));
    const CLiteralSet set = SetOf(wanted);
    const std::vector<bool> oneByOne = SearchedOneByOne(text, wanted);
    for (const auto method : {CLiteralSet::EScanMethod::automatic, CLiteralSet::EScanMethod::hashedWindows}) {
        const std::vector<bool> scanned = set.Scan(text, method);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            ASSERT_EQ(scanned[*set.Find(wanted[i].literal, wanted[i].ignoreCase)], oneByOne[i]) << wanted[i].literal;
    }
    EXPECT_GT(std::count(oneByOne.begin(), oneByOne.end(), true), 10);
}

// Only the texts wanted are looked for; the others are reported absent.
TEST(LiteralSet, LooksForTheWantedTextsOnly)
{
    const CLiteralSet set({{"unsubscribe", true}, {"claim your prize", true}, {"viagra", true}});
    const std::string text = "Claim your prize or unsubscribe: cheap VIAGRA";
    const std::vector<bool> wanted = {true, false, true};
    for (const auto method : kMethods) {
        EXPECT_EQ(set.Scan(text, method), (std::vector<bool>{true, true, true})) << MethodName(method);
        EXPECT_EQ(set.Scan(text, method, &wanted), (std::vector<bool>{true, false, true})) << MethodName(method);
    }
}

TEST(LiteralSet, SearchTextAnswersThroughTheSetAndAlone)
{
    const std::string body("Please UNSUBSCRIBE me\0 viagra", 29);
    const CLiteralSet set({{"unsubscribe", true}, {"viagra", true}, {"UNSUBSCRIBE", false}});
    // Through the set with all texts wanted, through it with only some (the
    // rest searched on their own), and without it.
    const std::vector<std::vector<bool>> wantedSets = {{}, {false, true, false}};
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE("way " + std::to_string(way));
        CSearchText text(body);
        if (way < 2)
            text.SetLiterals(&set, wantedSets[static_cast<std::size_t>(way)]);
        EXPECT_TRUE(text.Contains("unsubscribe", true));
        EXPECT_FALSE(text.Contains("unsubscribe", false));
        EXPECT_TRUE(text.Contains("UNSUBSCRIBE", false));
        // Past the first NUL nothing is read.
        EXPECT_FALSE(text.Contains("viagra", true));
        // Texts the set does not hold are searched the usual way.
        EXPECT_TRUE(text.Contains("me", true));
        EXPECT_TRUE(text.Contains("", false));
    }
}
