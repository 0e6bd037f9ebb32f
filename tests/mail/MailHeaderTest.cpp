/*
 * Checks CMailHeader. Its static ParseDateField is run over a table of Date texts, expecting the
 * time as written, with no zone conversion, and an invalid date where no zone follows the time.
 * Its constructor takes an index, a size in bytes and a CMessageText header. It fills the raw and
 * decoded From, To, Cc and Subject, the date, the size in kilobytes and the MIME fields.
 */
#include "mail/MailHeader.h"

#include <gtest/gtest.h>

namespace {

// Same shape as the reader's rows, but nullptr stands in for a reason, since ParseDateField
// returns only the date.
struct DateRow
{
    const char* name;
    const char* field;
    const char* formatted; // "%Y-%m-%d %H:%M:%S", or nullptr when invalid
};
// Rows print as their names, so test names stay short and stable.
void PrintTo(const DateRow& row, std::ostream* out)
{
    *out << row.name;
}

class MailHeaderDate : public ::testing::TestWithParam<DateRow>
{
};

} // namespace

TEST_P(MailHeaderDate, ParsesAsWrittenWithoutZoneConversion)
{
    const DateRow& row = GetParam();
    const CDateTime date = CMailHeader::ParseDateField(row.field);
    // Invalid rows return here, so Format is only called on valid dates.
    if (row.formatted == nullptr) {
        EXPECT_FALSE(date.IsValid());
        return;
    }
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(date.Format("%Y-%m-%d %H:%M:%S"), row.formatted);
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Fields, MailHeaderDate,
    ::testing::Values(DateRow{"Rfc822", "Tue, 15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"},
                      DateRow{"OneDigitDay", "Tue, 1 Nov 1994 08:12:31 -0500", "1994-11-01 08:12:31"},
                      DateRow{"TwoDigitYear", "Tue, 15 Nov 94 08:12:31 -0500", "1994-11-15 08:12:31"},
                      DateRow{"ZoneComment", "Tue, 15 Nov 1994 08:12:31 -0500 (EST)", "1994-11-15 08:12:31"},
                      DateRow{"NoSeconds", "Tue, 15 Nov 1994 08:12 +0000", "1994-11-15 08:12:00"},
                      DateRow{"NoDayName", "15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"},
                      DateRow{"NoDayNameWithComment", "5 Nov 1994 08:12:31 +0000 (UTC)", "1994-11-05 08:12:31"},
                      DateRow{"NoZone", "Fri, 7 Dec 2001 07:01:03", nullptr},
                      DateRow{"AmPmInPlaceOfZone", "18 Feb 01 12:29:13 AM", nullptr},
                      DateRow{"Iso", "2021-11-15 08:12:31", nullptr},
                      DateRow{"Us", "11/15/2021", nullptr},
                      DateRow{"Empty", "", nullptr},
                      DateRow{"Garbage", "sometime last week", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(MailHeader, TakesTheFourTextsAndTheSizeInKilobytes)
{
    CMessageText header;
    header.SetText("From: a@x\r\nTo: b@x\r\nCc: c@x\r\nSubject: hi\r\nDate: Tue, 15 Nov 1994 08:12:31 -0500\r\n");
    // 2047 bytes gives 1 KB: the size is divided by 1024 rounding down, as the 1023 and 1024 cases
    // below confirm.
    const CMailHeader record(4, 2047, header);
    EXPECT_EQ(record.m_nIndex, 4);
    EXPECT_EQ(record.m_strFrom, "a@x");
    EXPECT_EQ(record.m_strTo, "b@x");
    EXPECT_EQ(record.m_strCC, "c@x");
    EXPECT_EQ(record.m_strSubject, "hi");
    EXPECT_EQ(record.m_nSizeKB, 1u);
    EXPECT_TRUE(record.m_date.IsValid());
    // After construction m_text holds no text of the header.
    EXPECT_FALSE(record.m_text.HasText());

    EXPECT_EQ(CMailHeader(0, 1023, header).m_nSizeKB, 0u);
    EXPECT_EQ(CMailHeader(0, 1024, header).m_nSizeKB, 1u);
}

TEST(MailHeader, EmptyHeaderGivesEmptyTextsAndAnInvalidDate)
{
    const CMessageText none;
    // An empty CMessageText gives empty fields and an invalid date rather than failing.
    const CMailHeader record(0, 500, none);
    EXPECT_EQ(record.m_strFrom, "");
    EXPECT_EQ(record.m_strTo, "");
    EXPECT_EQ(record.m_strCC, "");
    EXPECT_EQ(record.m_strSubject, "");
    EXPECT_FALSE(record.m_date.IsValid());
}

TEST(MailHeader, KeepsTheFieldsDecodedAndTheMimeFields)
{
    CMessageText header;
    // Fields use encoded words and a raw eight-bit byte, and the Content-Type value is folded over
    // two lines.
    header.SetText("From: =?utf-8?q?J=C3=B6rg?= <j@x>\r\nTo: =?ISO-8859-1?Q?Ren=E9?= <r@x>\r\n"
                   "Cc: \xC4nne <a@x>\r\nSubject: =?utf-8?B?R2V3aW5uc3BpZWw=?=\r\n"
                   "Content-Type: text/plain;\r\n charset=\"iso-8859-1\"\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n\r\nbody");
    const CMailHeader record(0, 100, header);
    // Decoded fields are UTF-8; the raw eight-bit Cc byte is read in the declared iso-8859-1.
    EXPECT_EQ(record.m_strFromDecoded, "Jörg <j@x>");
    EXPECT_EQ(record.m_strToDecoded, "René <r@x>");
    EXPECT_EQ(record.m_strCCDecoded, "Änne <a@x>");
    EXPECT_EQ(record.m_strSubjectDecoded, "Gewinnspiel");
    // The raw subject stays undecoded beside the decoded one.
    EXPECT_EQ(record.m_strSubject, "=?utf-8?B?R2V3aW5uc3BpZWw=?=");
    // Only Content-Type and Content-Transfer-Encoding are kept, with the fold's CRLF removed and
    // each field ending in CRLF; the body after the blank line is left out.
    EXPECT_EQ(record.m_strMimeFields,
              "Content-Type: text/plain; charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: quoted-printable\r\n");
}

TEST(MailHeader, ReadsEightBitFieldsInTheDeclaredCharset)
{
    CMessageText header;
    // Content-Type comes after Subject, yet the expected text shows its charset still applies to
    // the raw subject bytes.
    header.SetText("Subject: \xA4\xA4\xA4\xE5\r\nContent-Type: text/plain; charset=big5\r\n");
    const CMailHeader record(0, 100, header);
    EXPECT_EQ(record.m_strSubjectDecoded, "中文");
    EXPECT_EQ(record.m_strMimeFields, "Content-Type: text/plain; charset=big5\r\n");

    CMessageText plain;
    plain.SetText("Subject: hi\r\n");
    // A header with no MIME fields gives an empty m_strMimeFields, and plain ASCII decodes
    // unchanged.
    EXPECT_EQ(CMailHeader(0, 100, plain).m_strMimeFields, "");
    EXPECT_EQ(CMailHeader(0, 100, plain).m_strSubjectDecoded, "hi");
}
