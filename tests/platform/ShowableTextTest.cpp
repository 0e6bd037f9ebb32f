/*
 * Checks ShowableText row by row against exact expected output. The control bytes shown here each
 * become a three-byte mark, while tabs and multi-byte UTF-8 stay. The result is cut to a byte
 * limit that includes three trailing dots.
 */
#include "platform/ShowableText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ShowCase
{
    const char* name;
    std::string text;
    std::size_t limit;
    std::string shown;
};

std::ostream& operator<<(std::ostream& os, const ShowCase& c)
{
    return os << c.name;
}

class ShowableTextTest : public ::testing::TestWithParam<ShowCase>
{
};

TEST_P(ShowableTextTest, Shown)
{
    EXPECT_EQ(ShowableText(GetParam().text, GetParam().limit), GetParam().shown);
}

// Put in place of each refused byte. Being three bytes long, it counts three toward the limit.
const std::string kMark = "\xEF\xBF\xBD";

// The limit counts output bytes including the dots, so abcdefghij at limit 8 keeps five letters,
// and exactly 8 bytes are not cut. A cut never splits a character: at 7 only 4 bytes remain, and
// ab plus a three-byte group would need 5. Four CRs become twelve bytes, so at limit 8 one mark
// and the dots remain.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShowableTextTest,
    ::testing::Values(ShowCase{"PlainTextUnchanged", "Weekly letter; \tnews", 100, "Weekly letter; \tnews"},
                      ShowCase{"ForgedLogLine", "hi\r\nDelelted:  FROM: boss", 100,
                               "hi" + kMark + kMark + "Delelted:  FROM: boss"},
                      ShowCase{"TerminalEscape", "\x1b[2Jgone\x07", 100, kMark + "[2Jgone" + kMark},
                      ShowCase{"DeleteAndNul",
                               std::string("a\x7f"
                                           "b\0c",
                                           5),
                               100, "a" + kMark + "b" + kMark + "c"},
                      ShowCase{"Utf8Kept",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e \xE2\x82\xAC",
                               100,
                               "Gr\xC3\xBC\xC3\x9F"
                               "e \xE2\x82\xAC"},
                      ShowCase{"CutAtLimit", "abcdefghij", 8, "abcde..."},
                      ShowCase{"ExactlyAtLimit", "abcdefgh", 8, "abcdefgh"},
                      ShowCase{"CutNeverSplitsACharacter",
                               "ab\xE2\x82\xAC\xE2\x82\xAC"
                               "x",
                               7, "ab..."},
                      ShowCase{"CutAfterWholeCharacter",
                               "ab\xE2\x82\xAC"
                               "defgh",
                               8, "ab\xE2\x82\xAC..."},
                      ShowCase{"ReplacementCountsTowardTheLimit", "\r\r\r\r", 8, kMark + "..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowableTextLongInput, StaysWithinTheLimit)
{
    // 50u << 20 is 50 MiB of input, and the output must still be exactly the limit long.
    const std::string huge(50u << 20, 'x');
    const std::string shown = ShowableText(huge, kLogFieldLimit);
    EXPECT_EQ(shown.size(), kLogFieldLimit);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

} // namespace
