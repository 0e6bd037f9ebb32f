/*
 * Tests the message-text parser: SetText stores a raw message, and the getters split it at the
 * first blank line and look up header fields by name. A parameterized table covers field lookup,
 * and plain tests cover the header and body split, TakeBody, and an empty object.
 */
#include "mail/MessageText.h"

#include <gtest/gtest.h>

namespace {

CMessageText Text(const std::string& raw)
{
    CMessageText text;
    text.SetText(raw);
    return text;
}

struct FieldRow
{
    const char* name;
    const char* raw;
    const char* field;
    const char* value;
};
// Rows print as their names, so test names stay short and stable.
void PrintTo(const FieldRow& row, std::ostream* out)
{
    *out << row.name;
}

class MessageTextField : public ::testing::TestWithParam<FieldRow>
{
};

} // namespace

TEST_P(MessageTextField, FindsTheUnfoldedValue)
{
    const FieldRow& row = GetParam();
    EXPECT_EQ(Text(row.raw).GetField(row.field), row.value);
}

// The rows expect case-insensitive names and the first of repeated fields. A name counts only at
// the start of a line, directly followed by its colon. The search ends at the blank line. Folds
// and tabs become single blanks, and trailing blanks are dropped, so "\tone\ttwo " gives "one
// two".
INSTANTIATE_TEST_SUITE_P(
    Headers, MessageTextField,
    ::testing::Values(FieldRow{"FoldedWithBlank", "Subject: Hello\r\n world\r\nTo: a\r\n", "Subject", "Hello world"},
                      FieldRow{"FoldedWithTab", "Subject: Hello\r\n\tworld\r\nTo: a\r\n", "Subject", "Hello world"},
                      FieldRow{"LowerCaseName", "subject: quiet\r\n", "Subject", "quiet"},
                      FieldRow{"FirstOfTwo", "To: first@x\r\nTo: second@x\r\n", "To", "first@x"},
                      FieldRow{"EmptyValue", "CC:\r\nTo: a\r\n", "CC", ""},
                      FieldRow{"LastLineWithoutCrlf", "From: a\r\nSubject: at the end", "Subject", "at the end"},
                      FieldRow{"TabsInsideBecomeBlanks", "Subject:\tone\ttwo \r\n", "Subject", "one two"},
                      FieldRow{"NotASuffixOfAnotherName", "Reply-To: r@x\r\n", "To", ""},
                      FieldRow{"NoBlankBeforeColon", "To : a@x\r\n", "To", ""},
                      FieldRow{"NotInsideAContinuation", "X-Note: a\r\n To: hidden@x\r\n", "To", ""},
                      FieldRow{"NotInTheBody", "From: a\r\n\r\nTo: body@x\r\n", "To", ""},
                      FieldRow{"FirstLineOfTheText", "To: top@x\r\nFrom: a\r\n", "To", "top@x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageText, SplitsHeaderAndBodyAtTheFirstBlankLine)
{
    const CMessageText message = Text("From: a\r\nSubject: s\r\n\r\nline 1\r\n\r\nline 3");
    // The header part leaves out the CRLF before the blank line. When a text has no blank line,
    // the whole text is the header, trailing CRLF included, and the body is empty.
    EXPECT_EQ(message.GetHeaderPart(), "From: a\r\nSubject: s");
    EXPECT_EQ(message.GetBody(), "line 1\r\n\r\nline 3");

    EXPECT_EQ(message.GetBodyView(), "line 1\r\n\r\nline 3");

    const CMessageText headerOnly = Text("From: a\r\nSubject: s\r\n");
    EXPECT_EQ(headerOnly.GetHeaderPart(), "From: a\r\nSubject: s\r\n");
    EXPECT_EQ(headerOnly.GetBody(), "");
    EXPECT_EQ(headerOnly.GetBodyView(), "");
}

TEST(MessageText, TakingTheBodyLeavesNoText)
{
    CMessageText message = Text("From: a\r\n\r\nline 1\r\n\r\nline 3");
    // TakeBody returns the body and leaves the object with no text at all, header included.
    EXPECT_EQ(message.TakeBody(), "line 1\r\n\r\nline 3");
    EXPECT_FALSE(message.HasText());
    EXPECT_EQ(message.GetText(), "");

    CMessageText headerOnly = Text("From: a\r\n");
    EXPECT_EQ(headerOnly.TakeBody(), "");
    EXPECT_FALSE(headerOnly.HasText());
}

TEST(MessageText, NoTextBehavesAsEmpty)
{
    const CMessageText empty;
    EXPECT_FALSE(empty.HasText());
    EXPECT_EQ(empty.GetHeaderPart(), "");
    EXPECT_EQ(empty.GetBody(), "");
    EXPECT_EQ(empty.GetFrom(), "");
}
