#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A local date and time as the databases store it: a count of days since
// 30 December 1899 00:00, the fraction being the time of day, plus a status.
// No time zone is attached; values are wall-clock times as written.
class CDateTime
{
public:
    enum Status : std::int32_t { valid = 0, invalid = 1, null = 2 };

    // 30 December 1899 00:00, valid.
    CDateTime() = default;
    CDateTime(double days, Status status) : m_dt(days), m_status(status) {}

    // The date and time given by its parts; invalid when a part is out of
    // range (year 100 to 9999, a real day of the month, 24-hour time).
    static CDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // The local time now.
    static CDateTime Now();

    // Reads a date and/or time written in English: "15 Nov 1994 08:12:31",
    // "Nov 15, 1994 8:12 PM", "11/15/1994 08:12 PM", "1994-11-15", "08:12".
    // Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999. On success the
    // value is set and valid; otherwise the status becomes invalid.
    bool ParseDateTime(std::string_view text);

    // strftime-like formatting of the local parts: %Y %y %m %d %H %I %M %S %p
    // %b %B %a %A %%. An invalid value gives "Invalid DateTime", a null one "".
    std::string Format(std::string_view format) const;

    Status GetStatus() const { return m_status; }
    void SetStatus(Status status) { m_status = status; }
    double GetDays() const { return m_dt; }
    bool IsValid() const { return m_status == valid; }

    // Parts of the value, rounded to the second; 0 when not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 Sunday to 7 Saturday; 0 when not valid.
    int GetDayOfWeek() const;

    bool operator==(const CDateTime&) const = default;

private:
    double m_dt = 0.0;
    Status m_status = valid;
};
