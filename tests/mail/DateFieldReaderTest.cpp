/*
 * Runs CDateFieldReader::Read over a table of Date field texts, each row giving the input and
 * either the expected date or the expected failure reason. For valid rows the date must be valid,
 * formatted as written with no zone conversion, and the reason must be empty. For invalid rows the
 * date must be invalid and the reason must match the row's text exactly. Changing any reason
 * string in the reader therefore means updating the matching rows. The rows cover day names, two-
 * to four-digit years, zones by name, letter and offset, comments and folds, and the range and
 * month-length rules.
 */
#include "mail/DateFieldReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One table row: name becomes the test's suffix, field is the input text, and valid decides how
// expected is read.
struct DateRow
{
    const char* name;
    const char* field;
    const char* expected; // "%Y-%m-%d %H:%M:%S" when valid; the reason when invalid
    bool valid;
};

// Makes gtest print a row as its name only, so failure output stays short.
void PrintTo(const DateRow& row, std::ostream* out)
{
    *out << row.name;
}

// Shorthand for a row whose field must parse to the given formatted date.
DateRow Valid(const char* name, const char* field, const char* formatted)
{
    return {name, field, formatted, true};
}

// Shorthand for a row whose field must fail with exactly the given reason.
DateRow Invalid(const char* name, const char* field, const char* reason)
{
    return {name, field, reason, false};
}

class DateFieldReaderRows : public ::testing::TestWithParam<DateRow>
{
};

} // namespace

TEST_P(DateFieldReaderRows, ReadsTheDateAsWrittenOrSaysWhyNot)
{
    const DateRow& row = GetParam();
    const CDateFieldReader::Result result = CDateFieldReader::Read(row.field);
    if (!row.valid) {
        // The streamed text shows which date was read when an invalid row is wrongly accepted.
        EXPECT_FALSE(result.date.IsValid()) << "read as " << result.date.Format("%Y-%m-%d %H:%M:%S");
        EXPECT_EQ(result.reason, row.expected);
        return;
    }
    // ASSERT stops the test here so Format is never called on an invalid date; the reason is
    // printed to explain the failure.
    ASSERT_TRUE(result.date.IsValid()) << result.reason;
    EXPECT_EQ(result.date.Format("%Y-%m-%d %H:%M:%S"), row.expected);
    EXPECT_EQ(result.reason, "");
}

// Two-digit years pivot between 49 and 50: 49 reads as 2049, 50 as 1950 and 94 as 1994. A
// three-digit 101 reads as 1900 + 101 = 2001. Years below 1900 and five-digit years fail. Offsets
// are checked for form and minute range but not applied, so -0500, +1345 and -0000 all give the
// written time. Second 60 becomes 59, and a day name that does not match the date is accepted. The
// lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Fields, DateFieldReaderRows,
    ::testing::Values(
        Valid("Rfc5322", "Tue, 15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("OneDigitDay", "Tue, 1 Nov 1994 08:12:31 -0500", "1994-11-01 08:12:31"),
        Valid("DayWithLeadingZero", "Fri, 07 Dec 2001 07:01:03 +0100", "2001-12-07 07:01:03"),
        Valid("NoDayName", "15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("NoSeconds", "Tue, 15 Nov 1994 08:12 +0000", "1994-11-15 08:12:00"),
        Valid("TwoDigitYear94", "Tue, 15 Nov 94 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("TwoDigitYear01", "Sun, 18 Feb 01 12:29:13 +0000", "2001-02-18 12:29:13"),
        Valid("TwoDigitYear49", "1 Jan 49 00:00 +0000", "2049-01-01 00:00:00"),
        Valid("TwoDigitYear50", "1 Jan 50 00:00 +0000", "1950-01-01 00:00:00"),
        Valid("ThreeDigitYear", "Fri, 7 Dec 101 07:01:03 +0000", "2001-12-07 07:01:03"),
        Valid("FirstYear", "1 Jan 1900 00:00:00 +0000", "1900-01-01 00:00:00"),
        Valid("ZoneComment", "Tue, 15 Nov 1994 08:12:31 -0500 (EST)", "1994-11-15 08:12:31"),
        Valid("OutlookZoneComment", "Mon, 18 Mar 2024 08:12:44 +0100 (W. Europe Standard Time)", "2024-03-18 08:12:44"),
        Valid("NestedCommentAndQuotedPair", "Tue, 15 Nov 1994 08:12:31 -0500 (Eastern (US\\)) \\( time)",
              "1994-11-15 08:12:31"),
        Valid("EightBitComment", "Mon, 18 Mar 2024 08:12:44 +0100 (Mitteleurop\xC3\xA4ische Zeit)",
              "2024-03-18 08:12:44"),
        Valid("CommentsBetweenParts", "(sent) Tue (day) , 15 (d) Nov (m) 1994 (y) 08 (h) : 12 : 31 (s) -0500",
              "1994-11-15 08:12:31"),
        Valid("BlankBeforeComma", "Tue , 15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("NoBlankAfterComma", "Tue,15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("TabsAndDoubleBlanks", "Tue,\t15  Nov\t1994  08:12:31\t-0500", "1994-11-15 08:12:31"),
        Valid("FoldedLine", "Tue, 15 Nov 1994\r\n 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("LowerCaseNames", "tue, 15 nov 1994 08:12:31 gmt", "1994-11-15 08:12:31"),
        Valid("ZoneGmt", "Tue, 15 Nov 1994 08:12:31 GMT", "1994-11-15 08:12:31"),
        Valid("ZoneUt", "15 Nov 1994 08:12:31 UT", "1994-11-15 08:12:31"),
        Valid("ZonePdt", "Tue, 15 Nov 1994 08:12:31 PDT", "1994-11-15 08:12:31"),
        Valid("MilitaryZone", "Tue, 15 Nov 1994 08:12:31 Z", "1994-11-15 08:12:31"),
        Valid("UnknownZoneMinusZero", "Tue, 15 Nov 1994 08:12:31 -0000", "1994-11-15 08:12:31"),
        Valid("FarZone", "Tue, 15 Nov 1994 08:12:31 +1345", "1994-11-15 08:12:31"),
        Valid("DayNameOfAnotherDay", "Mon, 15 Nov 1994 08:12:31 -0500", "1994-11-15 08:12:31"),
        Valid("LeapDay", "Thu, 29 Feb 2024 12:00:00 +0100", "2024-02-29 12:00:00"),
        Valid("LeapSecondIsTheLastOrdinaryOne", "Sat, 31 Dec 2016 23:59:60 +0000", "2016-12-31 23:59:59"),

        Invalid("Empty", "", "the day is not one or two digits"),
        Invalid("OnlyBlanks", "   ", "the day is not one or two digits"),
        Invalid("NoZone", "Fri, 7 Dec 2001 07:01:03", "no zone after the time"),
        Invalid("AmPm", "18 Feb 01 12:29:13 AM", "\"AM\" is not a zone"),
        Invalid("AmPmBeforeZone", "18 Feb 01 12:29:13 PM +0000", "\"PM\" is not a zone"),
        Invalid("Iso", "2021-11-15 08:12:31", "the day is not one or two digits"),
        Invalid("IsoWithZone", "2021-11-15T08:12:31+01:00", "the day is not one or two digits"),
        Invalid("Us", "11/15/2021", "no month name after the day"),
        Invalid("UsWithTime", "11/15/2021 08:12 PM", "no month name after the day"),
        Invalid("MonthFirst", "Nov 15, 1994 08:12:31 -0500", "\"Nov\" is not a day name"),
        Invalid("FullDayName", "Tuesday, 15 Nov 1994 08:12:31 -0500", "\"Tuesday\" is not a day name"),
        Invalid("FullMonthName", "15 November 1994 08:12:31 -0500", "\"November\" is not a month name"),
        Invalid("NoComma", "Tue 15 Nov 1994 08:12:31 -0500", "no comma after the day name"),
        Invalid("DateOnly", "15 Nov 1994", "the hour is not two digits"),
        Invalid("OneDigitHour", "Tue, 15 Nov 1994 8:12:31 -0500", "the hour is not two digits"),
        Invalid("OneDigitSecond", "Tue, 15 Nov 1994 08:12:3 -0500", "the second is not two digits"),
        Invalid("ThreeDigitDay", "015 Nov 1994 08:12:31 -0500", "the day is not one or two digits"),
        Invalid("OneDigitYear", "15 Nov 4 08:12:31 -0500", "the year has fewer than two digits"),
        Invalid("YearBefore1900", "1 Jan 1899 00:00:00 +0000", "the year 1899 is out of range"),
        Invalid("FiveDigitYear", "1 Jan 20240 00:00:00 +0000", "the year 20240 is out of range"),
        Invalid("ZoneUtc", "Tue, 15 Nov 1994 08:12:31 UTC", "\"UTC\" is not a zone"),
        Invalid("ZoneCet", "Mon, 18 Mar 2024 08:12:44 CET", "\"CET\" is not a zone"),
        Invalid("ZoneJ", "Tue, 15 Nov 1994 08:12:31 J", "\"J\" is not a zone"),
        Invalid("ZoneNameAfterZone", "Tue, 15 Nov 1994 08:12:31 -0500 EST", "text after the zone"),
        Invalid("ZoneWithColon", "Tue, 15 Nov 1994 08:12:31 +01:00", "the zone is not four digits"),
        Invalid("ZoneMinutes60", "Tue, 15 Nov 1994 08:12:31 +0160", "the zone's minutes are out of range"),
        Invalid("ZoneGluedToTime", "Tue, 15 Nov 1994 08:12:31-0500", "no white space before the zone"),
        Invalid("CommentNotClosed", "Tue, 15 Nov 1994 08:12:31 -0500 (EST", "a comment is not closed"),
        Invalid("BackslashEndsComment", "Tue, 15 Nov 1994 08:12:31 -0500 (EST\\", "a comment is not closed"),
        Invalid("LineBreakInComment", "Tue, 15 Nov 1994 08:12:31 -0500 (E\r\nST)", "a line break or NUL in a comment"),
        Invalid("LineBreakNotFolded", "Tue, 15 Nov 1994\r\n08:12:31 -0500", "the hour is not two digits"),
        Invalid("Hour24", "Tue, 15 Nov 1994 24:00:00 -0500", "the hour is out of range"),
        Invalid("Minute60", "Tue, 15 Nov 1994 08:60:00 -0500", "the minute is out of range"),
        Invalid("Second61", "Tue, 15 Nov 1994 08:12:61 -0500", "the second is out of range"),
        Invalid("DayZero", "0 Jan 2001 08:12:31 +0000", "the month has no day 0"),
        Invalid("February30", "30 Feb 2001 08:12:31 +0000", "the month has no day 30"),
        Invalid("February29NotLeap", "29 Feb 2023 08:12:31 +0000", "the month has no day 29"),
        Invalid("Garbage", "sometime last week", "\"sometime\" is not a day name")),
    [](const auto& info) { return std::string(info.param.name); });
