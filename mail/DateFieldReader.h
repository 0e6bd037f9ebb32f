#pragma once

#include "platform/DateTime.h"

#include <cstddef>
#include <string>
#include <string_view>

// Reads the value of a "Date" header field as RFC 5322 writes a date-time
// (section 3.3) together with its obsolete forms (section 4.3):
//   [day-name ","] day month year hh ":" mm [":" ss] zone
// with comments and folding white space between the parts. The day has one
// or two digits, the month is an English three-letter name, the year has
// two, three or four digits, the zone is +hhmm, -hhmm, UT, GMT, one of the
// North American names or a military letter. The date is kept as written:
// the zone must be there but is not applied.
class CDateFieldReader
{
public:
    struct Result
    {
        CDateTime date;     // valid when the text is a date-time
        std::string reason; // why it is not one; empty when it is
    };

    // Reads text as one date-time with nothing but comments and white space
    // around it. On failure the date is invalid and the reason says what
    // was wrong and where.
    static Result Read(std::string_view text);

private:
    struct Parts
    {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    explicit CDateFieldReader(std::string_view text) : m_text(text) {}

    bool ReadDateTime(Parts& parts);
    bool ReadDayName();
    bool ReadDate(Parts& parts);
    bool ReadYear(int& year);
    bool ReadTime(Parts& parts);
    bool ReadZone();
    bool CheckRanges(const Parts& parts);

    bool SkipComments();
    bool SkipComment();
    std::size_t FoldingSpaceAt(std::size_t pos) const;
    bool AfterWhiteSpace() const;
    bool Take(char c);
    std::string_view Word();
    std::string_view Digits();
    bool Fail(std::string_view what);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_reason;
};
