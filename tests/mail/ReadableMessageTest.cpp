/*
 * Checks the two static functions of CReadableMessage. Header turns a raw message header into a
 * readable one. Text joins that readable header, an empty line and the body's text. One
 * parameterized test runs a table of header shapes, and each row pairs the raw input with the
 * exact expected output. The Text tests compare the header prefix byte for byte, then only look
 * for or against fragments of the body.
 */
#include "mail/ReadableMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row's name becomes the gtest case suffix through the lambda at the end of the
// instantiation. Names must therefore stay unique and contain only identifier characters.
struct HeaderRow
{
    const char* name;
    std::string raw;
    std::string readable;
};
// Lets gtest show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const HeaderRow& row, std::ostream* out)
{
    *out << row.name;
}

class ReadableHeader : public ::testing::TestWithParam<HeaderRow>
{
};

// A plain header, as a TOP reply gives it (the last line's CR LF kept).
const std::string kPlain = "From: Ann <ann@example.com>\r\nTo: joe@example.com\r\nSubject: First\r\n"
                           "Date: Tue, 15 Nov 1994 08:12:31 -0500\r\n";

} // namespace

TEST_P(ReadableHeader, DecodesTheFieldsThatNeedItAndKeepsTheRest)
{
    const HeaderRow& row = GetParam();
    // The whole string is compared, so any change in line ends, folding or whitespace fails the
    // row, not only a wrong decoded word.
    EXPECT_EQ(CReadableMessage::Header(row.raw), row.readable);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadableHeader,
    ::testing::Values(
        HeaderRow{"PlainStaysByteForByte", kPlain, kPlain},
        HeaderRow{"FoldedPlainFieldStaysFolded", "Received: from a\r\n\tby b\r\nSubject: x\r\n",
                  "Received: from a\r\n\tby b\r\nSubject: x\r\n"},
        HeaderRow{"EncodedWordsDecodedOnOneLine",
                  "From: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <j.mueller@versand.example>\r\n"
                  "Subject: =?ISO-8859-1?Q?Gro=DFes_Gewinnspiel?=\r\n =?ISO-8859-1?Q?_f=FCr_Sie?=\r\n"
                  "Date: Mon, 2 Nov 2026 09:30:00 +0100\r\n",
                  "From: Jürgen Müller <j.mueller@versand.example>\r\n"
                  "Subject: Großes Gewinnspiel für Sie\r\n"
                  "Date: Mon, 2 Nov 2026 09:30:00 +0100\r\n"},
        // The header declares GB2312 for its text after the subject.
        HeaderRow{"EightBitReadInTheDeclaredCharset",
                  "Subject:\t\xD3\xC5\xBB\xDD\xCD\xA8\xD6\xAA\r\nContent-Type: text/plain; charset=GB2312\r\n",
                  "Subject:\t优惠通知\r\nContent-Type: text/plain; charset=GB2312\r\n"},
        HeaderRow{"LastFieldWithoutLineEnd", "To: =?UTF-8?Q?B=C3=BCro?= <office@example.com>",
                  "To: Büro <office@example.com>"},
        // An encoded line break cannot make a field look like two.
        HeaderRow{"DecodedControlCharactersShownAsReplacement", "Subject: =?UTF-8?Q?a=0D=0AX-Fake:_b?=\r\nTo: joe\r\n",
                  "Subject: a\xEF\xBF\xBD\xEF\xBF\xBDX-Fake: b\r\nTo: joe\r\n"},
        HeaderRow{"LinesThatAreNoFieldStay", "=?UTF-8?B?w6Q=?= no colon\r\nSubject: =?UTF-8?B?w6Q=?=\r\n",
                  "=?UTF-8?B?w6Q=?= no colon\r\nSubject: ä\r\n"},
        HeaderRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadableText, ShowsTheBodysTextUnderTheReadableHeader)
{
    const std::string header = "Subject: =?UTF-8?B?w5xiZXJ3ZWlzdW5n?=\r\nMIME-Version: 1.0\r\n"
                               "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
    // <p>Cheap <b>VIAGRA</b> &amp; more</p>
    const std::string text = CReadableMessage::Text(header, "PHA+Q2hlYXAgPGI+VklBR1JBPC9iPiAmYW1wOyBtb3JlPC9wPg==\r\n");
    const std::string readableHeader =
        "Subject: Überweisung\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
    // A readable header of n bytes must be followed by CR LF, the empty line that separates it
    // from the body. So exactly the first n + 2 bytes are compared.
    ASSERT_EQ(text.substr(0, readableHeader.size() + 2), readableHeader + "\r\n");
    EXPECT_NE(text.find("Cheap VIAGRA & more"), std::string::npos) << text;
    // "PHA+" opens the base64 input, so its absence shows the body was decoded rather than
    // appended. The absent "<b>" shows the markup was dropped.
    EXPECT_EQ(text.find("PHA+"), std::string::npos) << text;
    EXPECT_EQ(text.find("<b>"), std::string::npos) << text;
}

TEST(ReadableText, APlainBodyIsShownAsItCame)
{
    // A header with no Content-Type leaves the body untouched after the empty line. An empty body
    // still gets that separating CR LF.
    EXPECT_EQ(CReadableMessage::Text(kPlain, "Hello Joe"), kPlain + "\r\nHello Joe");
    EXPECT_EQ(CReadableMessage::Text(kPlain, ""), kPlain + "\r\n");
}

TEST(ReadableText, ABodyWithoutTextIsShownAsItCame)
{
    const std::string header = "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n";
    // A non-text part keeps its encoded body, trailing CR LF included.
    EXPECT_EQ(CReadableMessage::Text(header, "iVBORw0KGgo=\r\n"), header + "\r\niVBORw0KGgo=\r\n");
}
