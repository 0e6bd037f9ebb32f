#include "mail/DateFieldReader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The named zones of the obsolete syntax besides the military letters.
constexpr std::array<std::string_view, 10> kZoneNames = {"UT",  "GMT", "EST", "EDT", "CST",
                                                         "CDT", "MST", "MDT", "PST", "PDT"};

constexpr int kFirstYear = 1900; // "any numeric year 1900 or later"
constexpr int kLastYear = 9999;  // the last a date value can hold
// Two-digit years 00-49 are 2000-2049 and 50-99 are 1950-1999; three-digit
// years count from 1900.
constexpr int kTwoDigitPivot = 50;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
// A leap second (60) is allowed in mail and read as the last ordinary second
// of its minute, which is the latest a date value can show.
constexpr int kLeapSecond = 60;
constexpr int kLastOrdinarySecond = 59;
// Digits beyond this value cannot make a valid year, day or time.
constexpr int kNumberCap = 100000;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// One-based position of word in names, or 0.
template <std::size_t N>
int FindName(const std::array<std::string_view, N>& names, std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (EqualsNoCase(names[i], word))
            return static_cast<int>(i) + 1;
    return 0;
}

// The military zones: one letter, any but J.
bool IsMilitaryZone(std::string_view word)
{
    return word.size() == 1 && LowerAscii(word[0]) != 'j';
}

int ValueOf(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = std::min(value * 10 + (c - '0'), kNumberCap);
    return value;
}

// Inside a comment every byte but NUL, CR and LF stands for itself: ctext
// and the obsolete control characters of RFC 5322, and bytes above 127 as
// the UTF-8 text that RFC 6532 allows. A CR is only allowed as part of a
// folded line; a NUL or a bare line end only behind a backslash.
bool IsCommentText(char c)
{
    return c != '\0' && c != '\r' && c != '\n';
}

} // namespace

CDateFieldReader::Result CDateFieldReader::Read(std::string_view text)
{
    CDateFieldReader reader(text);
    Parts parts;
    if (!reader.ReadDateTime(parts))
        return {CDateTime(0.0, CDateTime::invalid), std::move(reader.m_reason)};
    const int second = std::min(parts.second, kLastOrdinarySecond);
    const CDateTime date = CDateTime::FromParts(parts.year, parts.month, parts.day, parts.hour, parts.minute, second);
    if (!date.IsValid())
        return {date, "the month has no day " + std::to_string(parts.day)};
    return {date, {}};
}

bool CDateFieldReader::ReadDateTime(Parts& parts)
{
    if (!SkipComments() || !ReadDayName() || !ReadDate(parts) || !ReadTime(parts) || !ReadZone() || !SkipComments())
        return false;
    if (m_pos != m_text.size())
        return Fail("text after the zone");
    return CheckRanges(parts);
}

// An optional "Tue," with comments and white space before the date. A day
// name that does not fit the date is accepted: mail has many.
bool CDateFieldReader::ReadDayName()
{
    if (m_pos == m_text.size() || !IsLetter(m_text[m_pos]))
        return true;
    const std::string_view word = Word();
    if (FindName(kDayNames, word) == 0)
        return Fail("\"" + std::string(word) + "\" is not a day name");
    if (!SkipComments())
        return false;
    if (!Take(','))
        return Fail("no comma after the day name");
    return SkipComments();
}

bool CDateFieldReader::ReadDate(Parts& parts)
{
    const std::string_view day = Digits();
    if (day.empty() || day.size() > 2)
        return Fail("the day is not one or two digits");
    parts.day = ValueOf(day);
    if (!SkipComments())
        return false;
    const std::string_view month = Word();
    if (month.empty())
        return Fail("no month name after the day");
    parts.month = FindName(kMonthNames, month);
    if (parts.month == 0)
        return Fail("\"" + std::string(month) + "\" is not a month name");
    return SkipComments() && ReadYear(parts.year) && SkipComments();
}

bool CDateFieldReader::ReadYear(int& year)
{
    const std::string_view digits = Digits();
    if (digits.size() < 2)
        return Fail("the year has fewer than two digits");
    year = ValueOf(digits);
    if (digits.size() == 2)
        year += year < kTwoDigitPivot ? 2000 : 1900;
    else if (digits.size() == 3)
        year += 1900;
    if (year < kFirstYear || year > kLastYear)
        return Fail("the year " + std::string(digits) + " is out of range");
    return true;
}

// hh:mm or hh:mm:ss, comments and white space allowed around the colons.
bool CDateFieldReader::ReadTime(Parts& parts)
{
    const std::string_view hour = Digits();
    if (hour.size() != 2)
        return Fail("the hour is not two digits");
    if (!SkipComments())
        return false;
    if (!Take(':'))
        return Fail("no colon after the hour");
    if (!SkipComments())
        return false;
    const std::string_view minute = Digits();
    if (minute.size() != 2)
        return Fail("the minute is not two digits");
    parts.hour = ValueOf(hour);
    parts.minute = ValueOf(minute);
    if (!SkipComments())
        return false;
    if (!Take(':'))
        return true;
    if (!SkipComments())
        return false;
    const std::string_view second = Digits();
    if (second.size() != 2)
        return Fail("the second is not two digits");
    parts.second = ValueOf(second);
    return true;
}

// +hhmm or -hhmm right behind white space, or a zone name. Its value is
// checked, not applied.
bool CDateFieldReader::ReadZone()
{
    if (!SkipComments())
        return false;
    if (m_pos == m_text.size())
        return Fail("no zone after the time");
    if (m_text[m_pos] == '+' || m_text[m_pos] == '-') {
        if (!AfterWhiteSpace())
            return Fail("no white space before the zone");
        ++m_pos;
        const std::string_view offset = Digits();
        if (offset.size() != 4)
            return Fail("the zone is not four digits");
        if (ValueOf(offset.substr(2)) > kLastMinute)
            return Fail("the zone's minutes are out of range");
        return true;
    }
    const std::string_view name = Word();
    if (name.empty())
        return Fail("no zone after the time");
    if (FindName(kZoneNames, name) == 0 && !IsMilitaryZone(name))
        return Fail("\"" + std::string(name) + "\" is not a zone");
    return true;
}

bool CDateFieldReader::CheckRanges(const Parts& parts)
{
    if (parts.hour > kLastHour)
        return Fail("the hour is out of range");
    if (parts.minute > kLastMinute)
        return Fail("the minute is out of range");
    if (parts.second > kLeapSecond)
        return Fail("the second is out of range");
    return true;
}

// Skips folding white space and comments; false, with the reason kept, when
// a comment is broken.
bool CDateFieldReader::SkipComments()
{
    while (m_pos < m_text.size()) {
        const std::size_t space = FoldingSpaceAt(m_pos);
        if (space != 0)
            m_pos += space;
        else if (m_text[m_pos] != '(')
            return true;
        else if (!SkipComment())
            return false;
    }
    return true;
}

// One comment, nested ones included, from its "(" to its ")". Nesting is
// counted, not recursed into, so that no depth can exhaust the stack.
bool CDateFieldReader::SkipComment()
{
    std::size_t depth = 0;
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        const std::size_t space = FoldingSpaceAt(m_pos);
        if (space != 0) {
            m_pos += space;
        } else if (c == '(') {
            ++depth;
            ++m_pos;
        } else if (c == ')') {
            ++m_pos;
            if (--depth == 0)
                return true;
        } else if (c == '\\') {
            // A quoted pair: the backslash and any one character.
            if (m_pos + 1 == m_text.size())
                break;
            m_pos += 2;
        } else if (IsCommentText(c)) {
            ++m_pos;
        } else {
            return Fail("a line break or NUL in a comment");
        }
    }
    return Fail("a comment is not closed");
}

// Length of the white space unit at pos: a blank or tab, or a CRLF that
// folds the line (followed by a blank or tab); 0 when there is none.
std::size_t CDateFieldReader::FoldingSpaceAt(std::size_t pos) const
{
    if (pos < m_text.size() && IsBlank(m_text[pos]))
        return 1;
    if (m_text.substr(pos, 2) == "\r\n" && pos + 2 < m_text.size() && IsBlank(m_text[pos + 2]))
        return 3;
    return 0;
}

// Whether the character just read is white space. Only called between
// tokens, where a blank cannot be the quoted one of a comment.
bool CDateFieldReader::AfterWhiteSpace() const
{
    return m_pos > 0 && IsBlank(m_text[m_pos - 1]);
}

bool CDateFieldReader::Take(char c)
{
    if (m_pos == m_text.size() || m_text[m_pos] != c)
        return false;
    ++m_pos;
    return true;
}

std::string_view CDateFieldReader::Word()
{
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && IsLetter(m_text[m_pos]))
        ++m_pos;
    return m_text.substr(start, m_pos - start);
}

std::string_view CDateFieldReader::Digits()
{
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
        ++m_pos;
    return m_text.substr(start, m_pos - start);
}

bool CDateFieldReader::Fail(std::string_view what)
{
    m_reason = what;
    return false;
}
