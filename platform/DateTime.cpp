/*
 * Holds a date and time as a count of days from 30 December 1899, with the time of day in the
 * fraction, and converts it to and from calendar parts and text. FromParts checks the fields and
 * builds the value with CivilToDays. Decompose turns a value back into parts with DaysToCivil, and
 * every getter and Format go through it, so a null or invalid value, or one outside the years 100
 * to 9999, gives no parts. ParseDateTime reads a few English date and time forms with a small
 * ASCII Scanner, trying each date form from the same position.
 */
#include "platform/DateTime.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <initializer_list>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Day numbers of 1 January 100 and 31 December 9999, the first and last days
// a value may fall on.
constexpr std::int64_t kFirstDay = -657434;
constexpr std::int64_t kLastDay = 2958465;
// These are the year bounds FromParts checks before it counts any day.
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;

// Format's %b and %a take the first three letters of these names, and the parser accepts either
// the full name or those three letters.
constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
// Indexed by the day of the week counted from Sunday = 0.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

struct Parts
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 0; // 0 Sunday to 6 Saturday
};

constexpr bool IsLeapYear(int year)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, which FromParts checks before it calls this.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Days since 1 March of year 0 of the proleptic Gregorian calendar, counted
// in 400-year eras so that leap days fall at the end of each year.
constexpr std::int64_t CivilToDays(std::int64_t year, int month, int day)
{
    // January and February count as the last months of the year before, so a leap day falls on the
    // last day of its counted year.
    year -= month <= 2 ? 1 : 0;
    // For negative years the era is rounded toward minus infinity, where plain integer division
    // would round toward zero.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 counts the days before month m, from March on, because the month lengths
    // 31, 30, 31, 30, 31 repeat. For example, June (m = 3 after the shift) gives (459 + 2) / 5 =
    // 92.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // Each year adds 365 days, each fourth year one more, and each hundredth takes one back. The
    // leap day of the 400th year is in the era length 146097. For example, 1 March 2000 gives era
    // 5 and 730485.
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

void DaysToCivil(std::int64_t days, int& year, int& month, int& day)
{
    // An era is 146097 days, rounded toward minus infinity for negative days as above.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The leap days already passed are removed from the day count so that dividing by 365 gives
    // the year within the era, 0 to 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // This is the inverse of the month formula above. For day 92 of the year, (460 + 2) / 153 = 3
    // (June), and the day comes out as 92 - 92 + 1 = 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 is March
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // Months 1 and 2 belong to the next calendar year, which undoes the shift in CivilToDays.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The count above for 30 December 1899, the day numbered 0.
constexpr std::int64_t kDayZero = CivilToDays(1899, 12, 30);

// Splits a value into its parts, rounding to the nearest second. The integer
// part is the day and the magnitude of the fraction the time of day, also
// for negative values (-1.25 is 29 December 1899 06:00).
bool Decompose(double value, Parts& parts)
{
    // The bounds allow one spare day on each side, because the fraction may still round into the
    // next day. The exact day range is checked below.
    if (!std::isfinite(value) || value < static_cast<double>(kFirstDay - 1) ||
        value > static_cast<double>(kLastDay + 1))
        return false;
    // whole is truncated toward zero. For -1.25, whole is -1, and the fraction's magnitude 0.25
    // gives 21600 seconds.
    const double whole = std::trunc(value);
    const auto secondOfDay = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kSecondsPerDay));
    // A time rounded up to 24:00 carries into the next day, whichever the sign.
    const std::int64_t linear = static_cast<std::int64_t>(whole) * kSecondsPerDay + secondOfDay;
    // For -1.25, linear is -86400 + 21600 = -64800. Division toward zero gives day 0 and remainder
    // -64800, and the step below moves that to day -1 and 21600 seconds (06:00).
    std::int64_t dayNumber = linear / kSecondsPerDay;
    std::int64_t seconds = linear % kSecondsPerDay;
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        --dayNumber;
    }
    // A value within the spare day on either side is rejected here, once its day is known.
    if (dayNumber < kFirstDay || dayNumber > kLastDay)
        return false;

    // DaysToCivil counts from 1 March of year 0, so the day number is shifted by kDayZero first.
    DaysToCivil(dayNumber + kDayZero, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    // Day 0 was a Saturday.
    parts.dayOfWeek = static_cast<int>(((dayNumber + 6) % 7 + 7) % 7);
    return true;
}

bool DecomposeValid(const CDateTime& value, Parts& parts)
{
    // Only a valid value is split; null and invalid both give false.
    return value.GetStatus() == CDateTime::valid && Decompose(value.GetDays(), parts);
}

// ---------------------------------------------------------------------------
// Reading text. The scanner works on ASCII only so that the machine's locale
// never changes what is accepted.

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLower(a[i]) != ToLower(b[i]))
            return false;
    return true;
}

// A name matches when written in full or as its first three letters.
bool MatchesName(std::string_view word, std::string_view name)
{
    // For example, "Nov" and "november" both match November, but "Novem" matches neither.
    return EqualsNoCase(word, name) || EqualsNoCase(word, name.substr(0, 3));
}

int MonthFromName(std::string_view word)
{
    for (std::size_t i = 0; i < kMonthNames.size(); ++i)
        if (MatchesName(word, kMonthNames[i]))
            return static_cast<int>(i) + 1;
    // Sept is the one four-letter month form accepted.
    if (EqualsNoCase(word, "Sept"))
        return 9;
    return 0;
}

bool IsDayName(std::string_view word)
{
    for (const auto name : kDayNames)
        if (MatchesName(word, name))
            return true;
    // Tues, Thur and Thurs are accepted besides the full names and their three-letter forms.
    return EqualsNoCase(word, "Tues") || EqualsNoCase(word, "Thur") || EqualsNoCase(word, "Thurs");
}

class Scanner
{
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    std::size_t Position() const { return m_pos; }
    // A reader that fails part way can return to where it began.
    void Rewind(std::size_t pos) { m_pos = pos; }
    bool AtEnd() const { return m_pos == m_text.size(); }

    // Skips white space; true when there was any.
    bool SkipSpace()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
            ++m_pos;
        return m_pos != start;
    }

    bool Take(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Reads a whole run of digits; fails when the run is empty or its length
    // is outside minDigits..maxDigits.
    bool Number(int& value, int& digits, int minDigits, int maxDigits)
    {
        const std::size_t start = m_pos;
        value = 0;
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) {
            // Digits past maxDigits are still consumed, so a run that is too long fails as a whole
            // instead of being read as a shorter number. Only the first maxDigits digits add to
            // value.
            if (static_cast<int>(m_pos - start) < maxDigits)
                value = value * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        digits = static_cast<int>(m_pos - start);
        // For example, "12345" read as a year of two to four digits consumes five digits and
        // fails.
        return digits >= minDigits && digits <= maxDigits;
    }

    bool Number(int& value, int minDigits, int maxDigits)
    {
        int digits = 0;
        return Number(value, digits, minDigits, maxDigits);
    }

    std::string_view Word()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsLetter(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

struct Fields
{
    // The fields start at day 0, 30 December 1899 00:00, which a time given without a date keeps.
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Two-digit years fall in 1930-2029; longer ones are taken as written.
bool ReadYear(Scanner& scan, int& year)
{
    int digits = 0;
    if (!scan.Number(year, digits, 2, 4))
        return false;
    // For example, 94 becomes 1994 and 04 becomes 2004. Three- and four-digit years are kept as
    // written.
    if (digits == 2)
        year += year < 30 ? 2000 : 1900;
    return true;
}

bool ReadMonthName(Scanner& scan, int& month)
{
    // Word reads the whole run of letters, so only a full name or an accepted short form matches.
    // Month 0 means no match.
    month = MonthFromName(scan.Word());
    return month != 0;
}

// "15 Nov 1994", "15 November 94"
bool ReadDayMonthYear(Scanner& scan, Fields& f)
{
    // Each SkipSpace must find white space, so "15Nov1994" is not read in this form.
    return scan.Number(f.day, 1, 2) && scan.SkipSpace() && ReadMonthName(scan, f.month) && scan.SkipSpace() &&
           ReadYear(scan, f.year);
}

// "Nov 15, 1994", "November 15 1994"
bool ReadMonthDayYear(Scanner& scan, Fields& f)
{
    if (!ReadMonthName(scan, f.month) || !scan.SkipSpace() || !scan.Number(f.day, 1, 2))
        return false;
    // A space, a comma or both must separate day and year. "Nov 15 1994", "Nov 15,1994" and "Nov
    // 15 , 1994" pass. "Nov 151994" fails earlier, since its day run is too long.
    const bool spaceBeforeComma = scan.SkipSpace();
    const bool comma = scan.Take(',');
    const bool spaceAfterComma = scan.SkipSpace();
    return (spaceBeforeComma || comma || spaceAfterComma) && ReadYear(scan, f.year);
}

// "11/15/1994", "1/5/04"
bool ReadUsNumeric(Scanner& scan, Fields& f)
{
    // The month comes before the day, so "01/02/2004" is 2 January.
    return scan.Number(f.month, 1, 2) && scan.Take('/') && scan.Number(f.day, 1, 2) && scan.Take('/') &&
           ReadYear(scan, f.year);
}

// "1994-11-15"
bool ReadIso(Scanner& scan, Fields& f)
{
    // The year must be exactly four digits here, so ReadYear's two-digit rule does not apply.
    return scan.Number(f.year, 4, 4) && scan.Take('-') && scan.Number(f.month, 1, 2) && scan.Take('-') &&
           scan.Number(f.day, 1, 2);
}

bool ReadDate(Scanner& scan, Fields& f)
{
    const std::size_t start = scan.Position();
    // Each form works on a copy of the fields, so a form read only in part leaves f unchanged. The
    // first form that succeeds is kept, even if the text after it then fails the end check.
    for (const auto reader : {ReadDayMonthYear, ReadMonthDayYear, ReadUsNumeric, ReadIso}) {
        Fields attempt = f;
        if (reader(scan, attempt)) {
            f = attempt;
            return true;
        }
        scan.Rewind(start);
    }
    return false;
}

// "08:12", "08:12:31", "8:12 PM", "12:00am"
bool ReadTime(Scanner& scan, Fields& f)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!scan.Number(hour, 1, 2) || !scan.Take(':') || !scan.Number(minute, 2, 2))
        return false;
    // Seconds are optional, but a second colon must be followed by two digits.
    if (scan.Take(':') && !scan.Number(second, 2, 2))
        return false;

    // AM or PM may follow with or without a space. Any other word is left to the caller, and the
    // space skipped before it is given back.
    const std::size_t beforeMarker = scan.Position();
    scan.SkipSpace();
    const std::string_view marker = scan.Word();
    const bool am = EqualsNoCase(marker, "AM");
    const bool pm = EqualsNoCase(marker, "PM");
    if (am || pm) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM becomes 0 and 12 PM stays 12. For example, 8 PM is 8 % 12 + 12 = 20.
        hour = hour % 12 + (pm ? 12 : 0);
    } else {
        scan.Rewind(beforeMarker);
    }

    // Number counts only digits, so the ranges are checked here. For example, "8:75" fails, and so
    // does "24:00".
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    return true;
}

// An optional day name, then a date with an optional time, or a time alone,
// and nothing else behind but white space.
bool ReadDateTime(Scanner& scan, Fields& f)
{
    scan.SkipSpace();
    const std::size_t start = scan.Position();
    bool dayName = false;
    // A day name is accepted and ignored, not checked against the date, and a comma after it is
    // optional.
    if (IsDayName(scan.Word())) {
        dayName = true;
        scan.SkipSpace();
        scan.Take(',');
        scan.SkipSpace();
    } else {
        scan.Rewind(start);
    }

    // A time after a date needs white space before it; otherwise the position returns to just
    // after the date. A day name with no date fails even when a time follows.
    if (ReadDate(scan, f)) {
        const std::size_t afterDate = scan.Position();
        if (!(scan.SkipSpace() && ReadTime(scan, f)))
            scan.Rewind(afterDate);
    } else if (dayName || !ReadTime(scan, f)) {
        return false;
    }

    scan.SkipSpace();
    // Any text left over other than white space fails the whole parse.
    return scan.AtEnd();
}

std::string TwoDigits(int value)
{
    // Only the last two digits of value are written. %Y therefore writes the century and the year
    // as two pairs, so the year 100 gives "0100".
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

} // namespace

CDateTime CDateTime::FromParts(int year, int month, int day, int hour, int minute, int second)
{
    // The day is checked against its month and year, so 29 February 1900 is invalid. An invalid
    // result holds 0.0.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return CDateTime(0.0, invalid);

    // For example, 1 January 1900 is day 2.
    const auto dayNumber = static_cast<double>(CivilToDays(year, month, day) - kDayZero);
    // The time is a fraction of a day: 06:00 is 21600 / 86400 = 0.25, so 1 January 1900 06:00 is
    // 2.25, and 29 December 1899 06:00 is -1 - 0.25 = -1.25.
    const double time = static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay;
    // Before day 0 the time of day still counts forward from midnight, so it
    // is subtracted from the negative day.
    return CDateTime(dayNumber < 0 ? dayNumber - time : dayNumber + time, valid);
}

CDateTime CDateTime::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // These forms fill local rather than a shared static. localtime_s returns 0 on success, and
    // localtime_r returns null on failure.
    if (localtime_s(&local, &now) != 0)
        return CDateTime(0.0, invalid);
#else
    if (localtime_r(&now, &local) == nullptr)
        return CDateTime(0.0, invalid);
#endif
    // A leap second is shown as the last ordinary second of the minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // tm counts years from 1900 and months from 0.
    return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, second);
}

bool CDateTime::ParseDateTime(std::string_view text)
{
    Scanner scan(text);
    Fields f;
    // Text that reads but names no real day, such as "2/31/2004", fails at FromParts. Any failure
    // leaves the object invalid with 0.0, and its earlier value is lost.
    if (ReadDateTime(scan, f)) {
        const CDateTime parsed = FromParts(f.year, f.month, f.day, f.hour, f.minute, f.second);
        if (parsed.IsValid()) {
            *this = parsed;
            return true;
        }
    }
    m_dt = 0.0;
    m_status = invalid;
    return false;
}

std::string CDateTime::Format(std::string_view format) const
{
    // A null value gives empty text. An invalid one, or one out of range, gives "Invalid
    // DateTime".
    if (m_status == null)
        return {};
    Parts p;
    if (!DecomposeValid(*this, p))
        return "Invalid DateTime";

    std::string out;
    out.reserve(format.size() + 16);
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A lone % at the end is copied as it stands.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char code = format[++i];
        switch (code) {
        case 'Y':
            out += TwoDigits(p.year / 100) + TwoDigits(p.year % 100);
            break;
        case 'y':
            out += TwoDigits(p.year % 100);
            break;
        case 'm':
            out += TwoDigits(p.month);
            break;
        case 'd':
            out += TwoDigits(p.day);
            break;
        case 'H':
            out += TwoDigits(p.hour);
            break;
        case 'I':
            out += TwoDigits(p.hour % 12 == 0 ? 12 : p.hour % 12);
            break;
        case 'M':
            out += TwoDigits(p.minute);
            break;
        case 'S':
            out += TwoDigits(p.second);
            break;
        case 'p':
            out += p.hour < 12 ? "AM" : "PM";
            break;
        case 'b':
            out += kMonthNames[static_cast<std::size_t>(p.month - 1)].substr(0, 3);
            break;
        case 'B':
            out += kMonthNames[static_cast<std::size_t>(p.month - 1)];
            break;
        case 'a':
            out += kDayNames[static_cast<std::size_t>(p.dayOfWeek)].substr(0, 3);
            break;
        case 'A':
            out += kDayNames[static_cast<std::size_t>(p.dayOfWeek)];
            break;
        case '%':
            out += '%';
            break;
        default:
            // Unknown codes are kept as written.
            out += '%';
            out += code;
            break;
        }
    }
    return out;
}

int CDateTime::GetYear() const
{
    // Each getter splits the whole value again and gives 0 for a null, invalid or out-of-range
    // value.
    Parts p;
    return DecomposeValid(*this, p) ? p.year : 0;
}

int CDateTime::GetMonth() const
{
    Parts p;
    return DecomposeValid(*this, p) ? p.month : 0;
}

int CDateTime::GetDay() const
{
    Parts p;
    return DecomposeValid(*this, p) ? p.day : 0;
}

int CDateTime::GetHour() const
{
    Parts p;
    return DecomposeValid(*this, p) ? p.hour : 0;
}

int CDateTime::GetMinute() const
{
    Parts p;
    return DecomposeValid(*this, p) ? p.minute : 0;
}

int CDateTime::GetSecond() const
{
    Parts p;
    return DecomposeValid(*this, p) ? p.second : 0;
}

int CDateTime::GetDayOfWeek() const
{
    Parts p;
    // Here the days of the week are counted from 1 for Sunday, so 0 is left to mean that no value
    // could be split.
    return DecomposeValid(*this, p) ? p.dayOfWeek + 1 : 0;
}
