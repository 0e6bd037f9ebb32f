/*
 * Checks CHtmlToText::Convert, which reduces an HTML document to its visible text. Table rows pair
 * markup with the expected text, covering hidden parts, entities, whitespace, block and break
 * elements, tables and broken markup. A separate test feeds invalid bytes, a NUL and very deep
 * nesting.
 */
#include "mail/HtmlToText.h"

#include "mail/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HtmlRow
{
    const char* name;
    std::string html;
    std::string text;
};
void PrintTo(const HtmlRow& row, std::ostream* out)
{
    *out << row.name;
}

class HtmlToText : public ::testing::TestWithParam<HtmlRow>
{
};

} // namespace

TEST_P(HtmlToText, GivesTheVisibleText)
{
    const HtmlRow& row = GetParam();
    // Per the rows, block elements, br, table rows and hr give CRLF line breaks, cells and runs of
    // whitespace give one blank, and leading and trailing blanks are trimmed. Inline tags add
    // nothing, so Vi<span>ag</span>ra reads as one word.
    EXPECT_EQ(CHtmlToText::Convert(row.html), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HtmlToText,
    ::testing::Values(
        HtmlRow{"TagsDropped", "<b>Buy</b> <i>cheap</i> <a href=\"http://x.example/viagra\">pills</a>",
                "Buy cheap pills"},
        HtmlRow{"HiddenParts",
                "<html><head><title>Title</title><style>p {color: red}</style></head><body>"
                "<script>var viagra = 1;</script><!-- comment viagra -->Shown</body></html>",
                "Shown"},
        HtmlRow{"Entities", "caf&eacute; &amp; cr&#xE8;me &#8364;5 &lt;tag&gt; a&nbsp;b", "café & crème €5 <tag> a b"},
        HtmlRow{"WhitespaceCollapsed", "  one \r\n\t two   three  ", "one two three"},
        HtmlRow{"BlocksAsLines", "<h1>Head</h1><p>para one</p><div>div</div><ul><li>a</li><li>b</li></ul>",
                "Head\r\npara one\r\ndiv\r\na\r\nb"},
        HtmlRow{"LineBreaks", "one<br>two<br><br>three", "one\r\ntwo\r\n\r\nthree"},
        HtmlRow{"TableRowsAndCells", "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>",
                "a b\r\nc d"},
        HtmlRow{"BlockquoteAndRule", "before<blockquote>quoted</blockquote><hr>after", "before\r\nquoted\r\nafter"},
        HtmlRow{"InlineSpansJoinWords", "Vi<span>ag</span>ra", "Viagra"},
        HtmlRow{"BrokenMarkup", "<p>open <b>bold <i>both</p> rest", "open bold both\r\nrest"},
        HtmlRow{"NotHtmlAtAll", "plain words", "plain words"}, HtmlRow{"Empty", "", ""},
        HtmlRow{"OnlyHidden", "<style>x</style><!-- y -->", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlToTextHostile, BadBytesDeepNestingAndNul)
{
    // Bytes that are not valid UTF-8 must still give valid UTF-8 output, and a NUL in the text
    // must not survive.
    EXPECT_TRUE(CUtf8Text::IsValid(CHtmlToText::Convert("<p>\xE9t\xE9 \xFF</p>")));
    EXPECT_EQ(CHtmlToText::Convert(std::string("<p>a\0b</p>", 10)).find('\0'), std::string::npos);
    std::string deep;
    // A hundred thousand unclosed div tags must still convert; only the validity of the result is
    // checked.
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    deep += "deep";
    EXPECT_TRUE(CUtf8Text::IsValid(CHtmlToText::Convert(deep)));
}
