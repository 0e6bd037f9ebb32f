/*
 * Tests the per-account address lists. Each kind letter and account id maps to a file in the Data
 * folder, and each kind has a title and an option bit. Loading accepts any line breaks and gives
 * lower-case entries, and ListContains finds entries as plain substrings. Table-driven suites name
 * each case after its row through RowName and the stream operators.
 */
#include "filter/AddressLists.h"
#include "storage/Account.h"
#include "tests/storage/StorageFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    // Google Test builds the test name from this, so row names must be unique and made of letters,
    // digits or underscores.
    return info.param.name;
}

} // namespace

// ---------------------------------------------------------------------------
// File names

struct PathCase
{
    const char* name;
    char kind;
    std::uint32_t accountId;
    // Null means the kind letter is unknown and GetListPath must return an empty string.
    const char* fileName; // null: no path
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << c.name;
}

class ListPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(ListPath, InDataFolder)
{
    const auto& c = GetParam();
    // The folder is cleared again before the comparison, so no later test sees it. The id is
    // written as eight zero-padded digits and longer ids keep their last eight, so 123456789 gives
    // 23456789, and lower-case 'b' is not a kind.
    SetProgramFolder("/home/user/zolvane");
    const std::string path = GetListPath(c.kind, c.accountId);
    SetProgramFolder("");
    EXPECT_EQ(path, c.fileName == nullptr ? std::string() : std::string("/home/user/zolvane/Data/") + c.fileName);
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, ListPath,
    ::testing::Values(PathCase{"BlackList", 'B', 5, "00000005.blk"},
                      PathCase{"WhiteList", 'W', 5, "00000005.wht"},
                      PathCase{"FilterList", 'F', 5, "00000005.flt"},
                      PathCase{"AccountZero", 'B', 0, "00000000.blk"},
                      PathCase{"EightDigits", 'F', 12345678, "12345678.flt"},
                      PathCase{"NineDigitsKeepLastEight", 'W', 123456789, "23456789.wht"},
                      PathCase{"LargestNumber", 'B', 4294967295u, "94967295.blk"},
                      PathCase{"LowerCaseLetterIsNoKind", 'b', 5, nullptr},
                      PathCase{"UnknownLetter", 'X', 5, nullptr}),
    RowName<PathCase>);
// clang-format on

TEST(ListKinds, TitlesAndOptions)
{
    EXPECT_STREQ(GetListTitle('B'), "Banned Email addresses");
    EXPECT_STREQ(GetListTitle('W'), "Allowed Email addresses");
    EXPECT_STREQ(GetListTitle('F'), "Filtered Keywords");
    EXPECT_STREQ(GetListTitle('X'), "");
    // Each kind has its own option bit, and an unknown letter gives 0.
    EXPECT_EQ(GetListOption('B'), 0x02u);
    EXPECT_EQ(GetListOption('W'), 0x04u);
    EXPECT_EQ(GetListOption('F'), 0x10u);
    EXPECT_EQ(GetListOption('X'), 0u);
}

// ---------------------------------------------------------------------------
// Loading: whatever the line breaks, the same lower-case entries.

struct LoadCase
{
    const char* name;
    std::string bytes;
    CStringArray entries;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c)
{
    return os << c.name;
}

class ListLoad : public StorageFixture, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(ListLoad, Entries)
{
    const auto& c = GetParam();
    WriteBytes(GetListPath('B', 42), c.bytes);
    // Starting from a stale entry shows that LoadList replaces the list instead of appending to
    // it.
    CStringArray list = {"stale"};
    LoadList('B', 42, list);
    EXPECT_EQ(list, c.entries);
}

// Carriage returns are dropped wherever they appear and line feeds end entries, so
// "a\r\n\r\n\r\r\nb\r\n" gives a, "", "", b. Only ASCII capitals are lowered, so in "\xC4rger
// \xC9T\xC9" just the T changes.
INSTANTIATE_TEST_SUITE_P(
    Files, ListLoad,
    ::testing::Values(LoadCase{"CrLfLines", "bob@x.com\r\nann\r\n", {"bob@x.com", "ann"}},
                      LoadCase{"CrCrLfLines", "bob@x.com\r\r\nann\r\r\n", {"bob@x.com", "ann"}},
                      LoadCase{"LfOnlyLines", "bob@x.com\nann\n", {"bob@x.com", "ann"}},
                      LoadCase{"LastLineWithoutBreak", "bob@x.com\r\nann", {"bob@x.com", "ann"}},
                      LoadCase{"CrInsideLineIsRemoved", "bo\rb@x.com\r\n", {"bob@x.com"}},
                      LoadCase{"BlankLinesGiveEmptyEntries", "a\r\n\r\n\r\r\nb\r\n", {"a", "", "", "b"}},
                      LoadCase{"HandWrittenCapitals", "SPAM\r\nBob@Example.COM\r\n", {"spam", "bob@example.com"}},
                      LoadCase{"NonAsciiBytesStay", "\xC4rger \xC9T\xC9\r\n", {"\xC4rger \xC9t\xC9"}},
                      LoadCase{"EmptyFile", "", {}}),
    RowName<LoadCase>);

class ListFileTest : public StorageFixture
{
};

TEST_F(ListFileTest, MissingFileGivesEmptyList)
{
    CStringArray list = {"stale"};
    // A missing file leaves the list empty, with the stale entry gone.
    LoadList('F', 42, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(ListFileTest, EachKindReadsItsOwnFile)
{
    WriteBytes(m_home + "/Data/00000042.blk", "black\r\n");
    WriteBytes(m_home + "/Data/00000042.wht", "white\r\n");
    WriteBytes(m_home + "/Data/00000042.flt", "filter\r\n");
    // Account 43's file sits beside 42's to show the id picks the file.
    WriteBytes(m_home + "/Data/00000043.blk", "other account\r\n");
    CStringArray black, white, filter;
    LoadList('B', 42, black);
    LoadList('W', 42, white);
    LoadList('F', 42, filter);
    EXPECT_EQ(black, (CStringArray{"black"}));
    EXPECT_EQ(white, (CStringArray{"white"}));
    EXPECT_EQ(filter, (CStringArray{"filter"}));
}

TEST_F(ListFileTest, WrittenListLoadsBack)
{
    CTextFile file(kListSeparator);
    ASSERT_TRUE(file.WriteLines(GetListPath('W', 7), {"ann@example.com", "bob"}));
    // Writing with kListSeparator ends every line with CRLF, the last one too.
    EXPECT_EQ(ReadBytes(m_home + "/Data/00000007.wht"), "ann@example.com\r\nbob\r\n");
    CStringArray list;
    LoadList('W', 7, list);
    EXPECT_EQ(list, (CStringArray{"ann@example.com", "bob"}));
}

// ---------------------------------------------------------------------------
// ListContains

struct ContainsCase
{
    const char* name;
    std::string text;
    CStringArray list;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const ContainsCase& c)
{
    return os << c.name;
}

class ListContainsText : public ::testing::TestWithParam<ContainsCase>
{
};

TEST_P(ListContainsText, Found)
{
    const auto& c = GetParam();
    EXPECT_EQ(ListContains(c.text, c.list), c.expected);
}

// Matching looks for plain substrings and is case-sensitive: "SPAM" misses "spam", "a.b" is not a
// pattern, and "1+1" is found. Empty entries, empty text and an empty list never match.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListContainsText,
    ::testing::Values(ContainsCase{"SingleLetterMatchesAnywhere", "joe <joe@example.com>", {"a"}, true},
                      ContainsCase{"SingleLetterAbsent", "bob <bob@home.org>", {"a"}, false},
                      ContainsCase{"WholeAddress", "ann <ann@shop.com>", {"ann@shop.com"}, true},
                      ContainsCase{"LaterEntryHits", "x@spam.com", {"", "nomatch", "spam"}, true},
                      ContainsCase{"EmptyEntryMatchesNothing", "anything", {""}, false},
                      ContainsCase{"EmptyTextMatchesNothing", "", {"a", ""}, false},
                      ContainsCase{"EmptyList", "anything", {}, false},
                      ContainsCase{"ExactBytes", "SPAM", {"spam"}, false},
                      ContainsCase{"RegexCharactersArePlain", "axb", {"a.b"}, false},
                      ContainsCase{"PlusIsPlain", "1+1=2", {"1+1"}, true}),
    RowName<ContainsCase>);
