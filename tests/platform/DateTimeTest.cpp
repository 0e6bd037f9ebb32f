/*
 * Checks CDateTime against fixed reference values. In those values 0.0 is 30 Dec 1899 and the
 * fraction of a day is the time. The tests cover parts read back rounded to the second, FromParts
 * bounds, the text forms ParseDateTime accepts and refuses, Format codes, and Now. Most groups are
 * gtest value-parameterised suites whose rows are printed by name, with a lambda making each row's
 * name the test's suffix. Parse and round-trip tests compare whole values against FromParts, so
 * the day count must match, not only the rounded parts.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <ostream>
#include <string>

namespace {

// The value counts days, so one second is this fraction of a day. Tolerances below use a hundredth
// of it, and the rounding tests step by 0.4 and 0.6 of it.
constexpr double kOneSecond = 1.0 / 86400.0;

// The fields are in the order FromParts takes them, so rows can pass them straight through.
struct Ymdhms
{
    int year, month, day, hour, minute, second;
};

// ASSERT_TRUE inside a helper returns only from the helper, so an invalid value skips the part
// checks but the caller's later checks still run. Each getter is checked on its own so a failure
// names the part that is off.
void ExpectParts(const CDateTime& value, const Ymdhms& expected)
{
    ASSERT_TRUE(value.IsValid());
    EXPECT_EQ(value.GetYear(), expected.year);
    EXPECT_EQ(value.GetMonth(), expected.month);
    EXPECT_EQ(value.GetDay(), expected.day);
    EXPECT_EQ(value.GetHour(), expected.hour);
    EXPECT_EQ(value.GetMinute(), expected.minute);
    EXPECT_EQ(value.GetSecond(), expected.second);
}

// ---------------------------------------------------------------------------
// Day counts and the parts they stand for.

struct DayCountCase
{
    // The instantiation lambda turns this into the test's name, so it must be unique and made of
    // letters and digits only.
    const char* name;
    double days;
    Ymdhms parts;
    int dayOfWeek; // 1 Sunday .. 7 Saturday
};

std::ostream& operator<<(std::ostream& os, const DayCountCase& c)
{
    return os << c.name;
}

class DateTimeDayCount : public ::testing::TestWithParam<DayCountCase>
{
};

// The weekday runs from 1 for Sunday, so day zero, a Saturday, must give 7.
TEST_P(DateTimeDayCount, PartsOfValue)
{
    const auto& c = GetParam();
    const CDateTime value(c.days, CDateTime::valid);
    ExpectParts(value, c.parts);
    EXPECT_EQ(value.GetDayOfWeek(), c.dayOfWeek);
}

// The reverse direction, from parts to day count. The count is a double, so it only has to agree
// within a hundredth of a second.
TEST_P(DateTimeDayCount, ValueOfParts)
{
    const auto& c = GetParam();
    const auto& p = c.parts;
    const CDateTime value = CDateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
    ASSERT_TRUE(value.IsValid());
    EXPECT_NEAR(value.GetDays(), c.days, kOneSecond / 100);
}

// A negative count keeps its fraction as the time after the whole day. So -1.25 is day -1, 29 Dec,
// at 0.25 × 24 = 06:00, and -1.75 is the same day at 18:00, not 28 Dec. Day 61 is 1 Mar 1900,
// since 2 + 31 + 28 days lead there, with no 29 Feb in 1900. -657434 and 2958465 plus 86399
// seconds are the first and last seconds of years 100 to 9999.
INSTANTIATE_TEST_SUITE_P(
    Reference, DateTimeDayCount,
    ::testing::Values(
        DayCountCase{"DayZeroIs30Dec1899", 0.0, {1899, 12, 30, 0, 0, 0}, 7},
        DayCountCase{"DayOneAndAHalfIs31Dec1899Noon", 1.5, {1899, 12, 31, 12, 0, 0}, 1},
        DayCountCase{"MinusOneQuarterIs29Dec1899SixAm", -1.25, {1899, 12, 29, 6, 0, 0}, 6},
        DayCountCase{"MinusOneThreeQuartersIs29Dec1899SixPm", -1.75, {1899, 12, 29, 18, 0, 0}, 6},
        DayCountCase{"MinusTwoIs28Dec1899", -2.0, {1899, 12, 28, 0, 0, 0}, 5},
        DayCountCase{"Leap1900DoesNotExist", 61.0, {1900, 3, 1, 0, 0, 0}, 5},
        DayCountCase{"FirstOfJan2000", 36526.0, {2000, 1, 1, 0, 0, 0}, 7},
        DayCountCase{"LeapDay2000", 36585.0, {2000, 2, 29, 0, 0, 0}, 3},
        DayCountCase{"LeapDay2024", 45351.0, {2024, 2, 29, 0, 0, 0}, 5},
        DayCountCase{"Nov15th1996Noon", 35384.5, {1996, 11, 15, 12, 0, 0}, 6},
        DayCountCase{
            "Nov15th1994TwentyPastEight", 34653.0 + (8 * 3600 + 12 * 60 + 31) / 86400.0, {1994, 11, 15, 8, 12, 31}, 3},
        DayCountCase{"FirstDayOfYear100", -657434.0, {100, 1, 1, 0, 0, 0}, 6},
        DayCountCase{"LastSecondOfYear9999", 2958465.0 + 86399.0 / 86400.0, {9999, 12, 31, 23, 59, 59}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Parts round to the nearest second rather than being cut off. 10:20:30 plus 0.4 s stays at :30,
// plus 0.6 s becomes :31, and 10:20:29.4 becomes :29.
TEST(DateTimeRounding, PartsRoundToNearestSecond)
{
    const double base = 36526.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0; // 1 Jan 2000 10:20:30
    ExpectParts(CDateTime(base + 0.4 * kOneSecond, CDateTime::valid), {2000, 1, 1, 10, 20, 30});
    ExpectParts(CDateTime(base + 0.6 * kOneSecond, CDateTime::valid), {2000, 1, 1, 10, 20, 31});
    ExpectParts(CDateTime(base - 0.6 * kOneSecond, CDateTime::valid), {2000, 1, 1, 10, 20, 29});
}

TEST(DateTimeRounding, CarriesIntoNextDayMonthAndYear)
{
    // 31 Dec 1999 23:59:59.6 becomes 1 Jan 2000 00:00:00.
    const CDateTime value(36526.0 - 0.4 * kOneSecond, CDateTime::valid);
    ExpectParts(value, {2000, 1, 1, 0, 0, 0});
    // The weekday follows the rounded date, Saturday, the same as the FirstOfJan2000 row.
    EXPECT_EQ(value.GetDayOfWeek(), 7);
}

// The value is -2 + 0.4 s, yet it is read as day -1 at 23:59:59.6, because the fraction counts
// forward from the whole day. Rounding then carries one calendar day later, to day 0, not toward
// day -2.
TEST(DateTimeRounding, NegativeValueCarriesForwardToDayZero)
{
    // Day -1 at 23:59:59.6 is rounded forward to 30 Dec 1899 00:00.
    ExpectParts(CDateTime(-1.0 - (1.0 - 0.4 * kOneSecond), CDateTime::valid), {1899, 12, 30, 0, 0, 0});
}

// The same count that gives 15 Nov 1996 noon when valid gives 0 for every part and for the weekday
// under invalid or null. So 0 serves as the no-date answer.
TEST(DateTimeFields, ZeroWhenInvalidOrNull)
{
    for (const auto status : {CDateTime::invalid, CDateTime::null}) {
        const CDateTime value(35384.5, status);
        EXPECT_EQ(value.GetYear(), 0);
        EXPECT_EQ(value.GetMonth(), 0);
        EXPECT_EQ(value.GetDay(), 0);
        EXPECT_EQ(value.GetHour(), 0);
        EXPECT_EQ(value.GetMinute(), 0);
        EXPECT_EQ(value.GetSecond(), 0);
        EXPECT_EQ(value.GetDayOfWeek(), 0);
    }
}

// A default value is valid day zero, not null, so it reads and formats as a date.
TEST(DateTimeFields, DefaultIsDayZeroAndValid)
{
    const CDateTime value;
    EXPECT_EQ(value.GetStatus(), CDateTime::valid);
    ExpectParts(value, {1899, 12, 30, 0, 0, 0});
}

// Status valid is not enough. One day before 1 Jan 100, one day after 31 Dec 9999, or NaN still
// reads as year 0 and formats as the invalid text.
TEST(DateTimeFields, OutsideRepresentableYearsIsNotAValidDate)
{
    EXPECT_EQ(CDateTime(-657435.0, CDateTime::valid).GetYear(), 0);
    EXPECT_EQ(CDateTime(2958466.0, CDateTime::valid).GetYear(), 0);
    EXPECT_EQ(CDateTime(std::nan(""), CDateTime::valid).GetYear(), 0);
    EXPECT_EQ(CDateTime(2958466.0, CDateTime::valid).Format("%Y"), "Invalid DateTime");
}

// ---------------------------------------------------------------------------
// FromParts bounds.

struct FromPartsCase
{
    const char* name;
    Ymdhms parts;
    bool valid;
};

std::ostream& operator<<(std::ostream& os, const FromPartsCase& c)
{
    return os << c.name;
}

class DateTimeFromParts : public ::testing::TestWithParam<FromPartsCase>
{
};

// A refused set of parts gives status invalid, never null. Parts are read back only when valid,
// because invalid values give zeros.
TEST_P(DateTimeFromParts, ValidityAndReadBack)
{
    const auto& c = GetParam();
    const auto& p = c.parts;
    const CDateTime value = CDateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
    EXPECT_EQ(value.IsValid(), c.valid);
    EXPECT_EQ(value.GetStatus(), c.valid ? CDateTime::valid : CDateTime::invalid);
    if (c.valid)
        ExpectParts(value, p);
}

// Each part is checked against its own range: years 100 to 9999, months 1 to 12, days up to the
// month's length, hours 0 to 23, minutes and seconds 0 to 59. 29 Feb follows the Gregorian rule,
// so 1996 and 2000 have it while 1900 and 2023 do not. The last row shows that dates before day
// zero, which have negative counts, are accepted.
INSTANTIATE_TEST_SUITE_P(Bounds, DateTimeFromParts,
                         ::testing::Values(FromPartsCase{"Year99", {99, 12, 31, 0, 0, 0}, false},
                                           FromPartsCase{"Year100", {100, 1, 1, 0, 0, 0}, true},
                                           FromPartsCase{"Year9999", {9999, 12, 31, 23, 59, 59}, true},
                                           FromPartsCase{"Year10000", {10000, 1, 1, 0, 0, 0}, false},
                                           FromPartsCase{"Month0", {2000, 0, 1, 0, 0, 0}, false},
                                           FromPartsCase{"Month13", {2000, 13, 1, 0, 0, 0}, false},
                                           FromPartsCase{"Day0", {2000, 1, 0, 0, 0, 0}, false},
                                           FromPartsCase{"Jan31", {2000, 1, 31, 0, 0, 0}, true},
                                           FromPartsCase{"Jan32", {2000, 1, 32, 0, 0, 0}, false},
                                           FromPartsCase{"Apr30", {2001, 4, 30, 0, 0, 0}, true},
                                           FromPartsCase{"Apr31", {2001, 4, 31, 0, 0, 0}, false},
                                           FromPartsCase{"Feb29In1996", {1996, 2, 29, 0, 0, 0}, true},
                                           FromPartsCase{"Feb29In2000", {2000, 2, 29, 0, 0, 0}, true},
                                           FromPartsCase{"Feb29In1900", {1900, 2, 29, 0, 0, 0}, false},
                                           FromPartsCase{"Feb29In2023", {2023, 2, 29, 0, 0, 0}, false},
                                           FromPartsCase{"Feb30In2000", {2000, 2, 30, 0, 0, 0}, false},
                                           FromPartsCase{"Hour23", {2000, 6, 1, 23, 0, 0}, true},
                                           FromPartsCase{"Hour24", {2000, 6, 1, 24, 0, 0}, false},
                                           FromPartsCase{"HourNegative", {2000, 6, 1, -1, 0, 0}, false},
                                           FromPartsCase{"Minute59", {2000, 6, 1, 0, 59, 0}, true},
                                           FromPartsCase{"Minute60", {2000, 6, 1, 0, 60, 0}, false},
                                           FromPartsCase{"MinuteNegative", {2000, 6, 1, 0, -1, 0}, false},
                                           FromPartsCase{"Second59", {2000, 6, 1, 0, 0, 59}, true},
                                           FromPartsCase{"Second60", {2000, 6, 1, 0, 0, 60}, false},
                                           FromPartsCase{"SecondNegative", {2000, 6, 1, 0, 0, -1}, false},
                                           FromPartsCase{"BeforeDayZeroWithTime", {1800, 7, 4, 13, 45, 7}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reading text that is accepted.

struct ParseCase
{
    const char* name;
    const char* text;
    Ymdhms parts;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c)
{
    return os << c.name << " \"" << c.text << '"';
}

class DateTimeParseAccepts : public ::testing::TestWithParam<ParseCase>
{
};

// Starting from status invalid shows that a successful parse sets the status itself. operator==
// against FromParts checks more than the parts, which are rounded to the second.
TEST_P(DateTimeParseAccepts, GivesParts)
{
    const auto& c = GetParam();
    CDateTime value(0.0, CDateTime::invalid);
    ASSERT_TRUE(value.ParseDateTime(c.text)) << c.text;
    EXPECT_EQ(value.GetStatus(), CDateTime::valid);
    ExpectParts(value, c.parts);
    // The value is exactly the one made from the parts.
    const auto& p = c.parts;
    EXPECT_EQ(value, CDateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second));
}

// A two-digit year from 00 to 29 becomes 2000 to 2029, and one from 30 to 99 becomes 1930 to 1999.
// Three or four digits are used as written. A text with only a time gets day zero's date. With a
// marker, 12 AM is hour 0, 12 PM is hour 12, and other PM hours add 12, so 8:12 PM is 20:12. Case,
// white space around the text and a missing space before the marker make no difference.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateTimeParseAccepts,
    ::testing::Values(ParseCase{"DayMonYearTime", "15 Nov 1994 08:12:31", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"OneDigitDay", "1 Nov 1994 08:12:31", {1994, 11, 1, 8, 12, 31}},
                      ParseCase{"TwoDigitYear", "15 Nov 94 08:12:31", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"NoSeconds", "15 Nov 1994 08:12", {1994, 11, 15, 8, 12, 0}},
                      ParseCase{"DateOnlyIsMidnight", "15 Nov 1994", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"FullMonthName", "15 November 1994", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"DayNameWithComma", "Tue, 15 Nov 1994 08:12:31", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"FullDayNameWithoutComma", "Tuesday 15 Nov 1994", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"MonthFirstWithComma", "Nov 15, 1994", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"MonthFirstPm", "Nov 15 1994 8:12 PM", {1994, 11, 15, 20, 12, 0}},
                      ParseCase{"FullMonthFirstWithTime", "November 15, 1994 08:12:31", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"DayNameMonthFirst", "Tuesday, November 15, 1994", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"UsNumericPm", "11/15/1994 08:12 PM", {1994, 11, 15, 20, 12, 0}},
                      ParseCase{"UsNumericTwoDigitYear", "11/15/94", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"UsNumericOneDigitsAm", "1/5/2004 3:04 AM", {2004, 1, 5, 3, 4, 0}},
                      ParseCase{"IsoDate", "1994-11-15", {1994, 11, 15, 0, 0, 0}},
                      ParseCase{"IsoDateTime", "1994-11-15 08:12:31", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"TimeOnly", "08:12", {1899, 12, 30, 8, 12, 0}},
                      ParseCase{"TimeOnlyPmWithSeconds", "8:12:31 PM", {1899, 12, 30, 20, 12, 31}},
                      ParseCase{"MidnightAm", "12:00 AM", {1899, 12, 30, 0, 0, 0}},
                      ParseCase{"HalfPastNoonPm", "12:30 PM", {1899, 12, 30, 12, 30, 0}},
                      ParseCase{"OnePm", "1:00 PM", {1899, 12, 30, 13, 0, 0}},
                      ParseCase{"ElevenFiftyNinePm", "11:59 PM", {1899, 12, 30, 23, 59, 0}},
                      ParseCase{"MarkerWithoutSpaceLowerCase", "1/5/2004 3:04pm", {2004, 1, 5, 15, 4, 0}},
                      ParseCase{"AllUpperCase", "TUE, 15 NOV 1994 08:12:31", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"AllLowerCase", "november 15, 1994 8:12 am", {1994, 11, 15, 8, 12, 0}},
                      ParseCase{"SurroundingWhiteSpace", " \t 15 Nov 1994 08:12:31 \r\n", {1994, 11, 15, 8, 12, 31}},
                      ParseCase{"Year00Is2000", "1/1/00", {2000, 1, 1, 0, 0, 0}},
                      ParseCase{"Year29Is2029", "1/1/29", {2029, 1, 1, 0, 0, 0}},
                      ParseCase{"Year30Is1930", "1/1/30", {1930, 1, 1, 0, 0, 0}},
                      ParseCase{"Year99Is1999", "31 Dec 99", {1999, 12, 31, 0, 0, 0}},
                      ParseCase{"FourDigitYearAsWritten", "1 Jan 2029", {2029, 1, 1, 0, 0, 0}},
                      ParseCase{"ThreeDigitYearAsWritten", "1 Jan 100", {100, 1, 1, 0, 0, 0}},
                      ParseCase{"LastDay", "12/31/9999 11:59:59 PM", {9999, 12, 31, 23, 59, 59}},
                      ParseCase{"LeapDay", "29 Feb 2000", {2000, 2, 29, 0, 0, 0}},
                      ParseCase{"MaySpelledTheSameBothWays", "May 1, 2010", {2010, 5, 1, 0, 0, 0}},
                      ParseCase{"SeptAbbreviation", "Sept 9, 2009", {2009, 9, 9, 0, 0, 0}},
                      ParseCase{"BeforeDayZero", "4 Jul 1776 13:45:07", {1776, 7, 4, 13, 45, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reading text that is refused.

struct RejectCase
{
    const char* name;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const RejectCase& c)
{
    return os << c.name << " \"" << c.text << '"';
}

class DateTimeParseRejects : public ::testing::TestWithParam<RejectCase>
{
};

// The value starts valid with another date, so a refused text must set status invalid rather than
// keep the old date. The refused forms include a date lacking its day or year, a year written 0099
// or 10000, a one-digit year, hours outside 1 to 12 with a marker, any zone, fractional seconds,
// anything after the time, and a time before the date.
TEST_P(DateTimeParseRejects, LeavesValueInvalid)
{
    const auto& c = GetParam();
    CDateTime value = CDateTime::FromParts(2001, 2, 3, 4, 5, 6);
    ASSERT_TRUE(value.IsValid());
    EXPECT_FALSE(value.ParseDateTime(c.text)) << "parsed as " << value.Format("%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(value.GetStatus(), CDateTime::invalid);
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Forms, DateTimeParseRejects,
    ::testing::Values(
        RejectCase{"Empty", ""},
        RejectCase{"OnlyWhiteSpace", "  \t "},
        RejectCase{"Garbage", "garbage"},
        RejectCase{"Punctuation", "-- :: //"},
        RejectCase{"Feb31", "31 Feb 1994"},
        RejectCase{"Feb29In1900", "29 Feb 1900"},
        RejectCase{"NumericFeb30", "2/30/2000"},
        RejectCase{"Day0", "0 Nov 1994"},
        RejectCase{"Month13", "13/15/1994"},
        RejectCase{"IsoMonth13", "1994-13-01"},
        RejectCase{"UnknownMonth", "15 Nox 1994"},
        RejectCase{"Hour24", "24:00"},
        RejectCase{"Minute60", "15 Nov 1994 08:60"},
        RejectCase{"Second60", "15 Nov 1994 08:12:60"},
        RejectCase{"Hour13Pm", "13:00 PM"},
        RejectCase{"Hour0Am", "0:30 AM"},
        RejectCase{"MonthAndYearOnly", "Nov 1994"},
        RejectCase{"MonthAndDayOnly", "11/15"},
        RejectCase{"DayAndMonthOnly", "15 Nov"},
        RejectCase{"DayNameOnly", "Tue,"},
        RejectCase{"DayNameWithTimeOnly", "Tue 08:12"},
        RejectCase{"Year99FourDigits", "15 Nov 0099"},
        RejectCase{"Year10000", "1 Jan 10000"},
        RejectCase{"OneDigitYear", "1/1/5"},
        RejectCase{"ZoneMinus0500", "15 Nov 1994 08:12:31 -0500"},
        RejectCase{"ZonePlus00", "15 Nov 1994 08:12:31 +00"},
        RejectCase{"ZoneMinus05", "15 Nov 1994 08:12:31 -05"},
        RejectCase{"ZoneGmt", "15 Nov 1994 08:12:31 GMT"},
        RejectCase{"ZoneComment", "15 Nov 1994 08:12:31 (EST)"},
        RejectCase{"ZoneAfterDateOnly", "15 Nov 1994 -0500"},
        RejectCase{"MonthYearTimeZone", "Nov 1994 08:12:31 -05"},
        RejectCase{"TrailingWord", "15 Nov 1994 08:12:31 extra"},
        RejectCase{"TrailingNumber", "15 Nov 1994 08:12:31 7"},
        RejectCase{"DoubleMarker", "8:12 PM PM"},
        RejectCase{"FractionalSeconds", "08:12:31.5"},
        RejectCase{"DateGluedToTime", "15 Nov 199408:12"},
        RejectCase{"PmAfterDateWithoutTime", "15 Nov 1994 PM"},
        RejectCase{"TimeBeforeDate", "08:12 15 Nov 1994"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(DateTimeParse, SuccessAfterFailureMakesValueValidAgain)
{
    // The default value is valid, and the failed parse makes it invalid. The next successful parse
    // must both set the new date and make the status valid again.
    CDateTime value;
    ASSERT_FALSE(value.ParseDateTime("garbage"));
    ASSERT_TRUE(value.ParseDateTime("15 Nov 1994 08:12:31"));
    EXPECT_EQ(value.GetStatus(), CDateTime::valid);
    EXPECT_EQ(value, CDateTime::FromParts(1994, 11, 15, 8, 12, 31));
}

// ---------------------------------------------------------------------------
// The list shows values as "%m/%d/%Y %I:%M %p" and must read them back.

struct RoundTripCase
{
    const char* name;
    Ymdhms parts;
    const char* shown;
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& c)
{
    return os << c.name;
}

class DateTimeListFormat : public ::testing::TestWithParam<RoundTripCase>
{
};

// The shown text stops at minutes, so the read-back is compared with the same parts at second 0.
// %Y always writes four digits, so years 100 and 1929 are read as written and not through the
// two-digit rule.
TEST_P(DateTimeListFormat, FormatsAndReadsBackToTheMinute)
{
    const auto& c = GetParam();
    const auto& p = c.parts;
    const CDateTime original = CDateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
    ASSERT_TRUE(original.IsValid());
    const std::string shown = original.Format("%m/%d/%Y %I:%M %p");
    EXPECT_EQ(shown, c.shown);

    CDateTime read;
    ASSERT_TRUE(read.ParseDateTime(shown)) << shown;
    EXPECT_EQ(read, CDateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, 0));
}

INSTANTIATE_TEST_SUITE_P(
    RoundTrip, DateTimeListFormat,
    ::testing::Values(RoundTripCase{"EveningDropsSeconds", {1994, 11, 15, 20, 5, 42}, "11/15/1994 08:05 PM"},
                      RoundTripCase{"Midnight", {2000, 1, 1, 0, 0, 0}, "01/01/2000 12:00 AM"},
                      RoundTripCase{"HalfPastMidnight", {2003, 7, 9, 0, 30, 0}, "07/09/2003 12:30 AM"},
                      RoundTripCase{"Noon", {2024, 2, 29, 12, 0, 0}, "02/29/2024 12:00 PM"},
                      RoundTripCase{"OneMinuteBeforeNoon", {1999, 12, 31, 11, 59, 0}, "12/31/1999 11:59 AM"},
                      RoundTripCase{"LastMinute", {9999, 12, 31, 23, 59, 0}, "12/31/9999 11:59 PM"},
                      RoundTripCase{"Year100", {100, 1, 1, 1, 0, 0}, "01/01/0100 01:00 AM"},
                      RoundTripCase{"BeforeDayZero", {1899, 12, 29, 6, 15, 0}, "12/29/1899 06:15 AM"},
                      RoundTripCase{"FourDigitYearUnder1930", {1929, 6, 1, 9, 0, 0}, "06/01/1929 09:00 AM"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Format.

TEST(DateTimeFormat, EveryCode)
{
    const CDateTime value = CDateTime::FromParts(1994, 11, 15, 20, 5, 9);
    EXPECT_EQ(value.Format("%Y|%y|%m|%d|%H|%I|%M|%S|%p|%b|%B|%a|%A|%%"),
              "1994|94|11|15|20|08|05|09|PM|Nov|November|Tue|Tuesday|%");
}

TEST(DateTimeFormat, PadsSmallNumbersAndKeepsOtherCharacters)
{
    const CDateTime value = CDateTime::FromParts(2005, 3, 4, 7, 8, 9);
    EXPECT_EQ(value.Format("on %A, %d %B %y at %H.%M.%S"), "on Friday, 04 March 05 at 07.08.09");
    // Text outside the codes is copied as it is, and %Y pads year 305 to four digits, giving 0305.
    EXPECT_EQ(CDateTime::FromParts(305, 1, 2).Format("%Y"), "0305");
}

TEST(DateTimeFormat, TwelveHourClockEnds)
{
    // Hour 0 shows as 12 AM and hour 12 as 12 PM, so the 12-hour clock never shows 0.
    EXPECT_EQ(CDateTime::FromParts(2000, 1, 1, 0, 0, 0).Format("%I:%M %p"), "12:00 AM");
    EXPECT_EQ(CDateTime::FromParts(2000, 1, 1, 11, 59, 0).Format("%I:%M %p"), "11:59 AM");
    EXPECT_EQ(CDateTime::FromParts(2000, 1, 1, 12, 0, 0).Format("%I:%M %p"), "12:00 PM");
    EXPECT_EQ(CDateTime::FromParts(2000, 1, 1, 23, 0, 0).Format("%I:%M %p"), "11:00 PM");
}

TEST(DateTimeFormat, DayZeroIsASaturday)
{
    EXPECT_EQ(CDateTime().Format("%a %A %d %b %Y"), "Sat Saturday 30 Dec 1899");
}

TEST(DateTimeFormat, InvalidAndNull)
{
    // Invalid gives the fixed text whatever the format, while null gives an empty string. A failed
    // parse leaves a value that formats like invalid.
    EXPECT_EQ(CDateTime(35384.5, CDateTime::invalid).Format("%Y-%m-%d"), "Invalid DateTime");
    EXPECT_EQ(CDateTime(35384.5, CDateTime::null).Format("%Y-%m-%d"), "");
    CDateTime failed;
    failed.ParseDateTime("garbage");
    EXPECT_EQ(failed.Format("%Y"), "Invalid DateTime");
}

// ---------------------------------------------------------------------------
// Now.

TEST(DateTimeNow, IsTheLocalClock)
{
    // time() counts whole seconds since 1 Jan 1970 UTC, which is day 25569 in this count: 2 days
    // to 1900, plus 70 × 365, plus 17 leap days.
    const std::time_t before = std::time(nullptr);
    const CDateTime now = CDateTime::Now();
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(now.IsValid());

    // Whatever the zone, the local clock is within a day of the UTC one, and
    // this stays true without relying on the zone the tests were started in.
    const double utcBefore = 25569.0 + static_cast<double>(before) / 86400.0;
    const double utcAfter = 25569.0 + static_cast<double>(after) / 86400.0;
    EXPECT_GT(now.GetDays(), utcBefore - 1.0);
    EXPECT_LT(now.GetDays(), utcAfter + 1.0);

    // The expected value is built from the local parts of the earlier reading. tm_sec may be 60 in
    // a leap second, which FromParts refuses, so it is held at 59.
    std::tm local{};
    ASSERT_NE(localtime_r(&before, &local), nullptr);
    const CDateTime expected = CDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                    local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
    EXPECT_GE(now.GetDays(), expected.GetDays() - kOneSecond / 100);
    // Now is read after before, so it can fall below the expected value only by rounding. The
    // upper bound allows the whole seconds that passed, plus one for the fraction that before
    // drops.
    EXPECT_LE(now.GetDays(), expected.GetDays() + static_cast<double>(after - before + 1) * kOneSecond);
}

} // namespace
