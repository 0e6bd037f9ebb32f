#include "mail/MailHeader.h"

#include <sstream>
#include <vector>

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
// Where the positional cut looks for the blank behind the time: RFC 822's
// "Ddd, dd Mon yyyy hh:mm:ss" reaches it at index 22 at the earliest, and
// its day name with comma and blank is 5 characters.
constexpr std::size_t kZoneSearchStart = 22;
constexpr long kDayNameLength = 5;

std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kWhiteSpace);
    return std::string(text.substr(first, last - first + 1));
}

// The classic cut by position: drop everything up to the first blank (the
// day name) and, from the first blank at index 22 or later, the zone.
std::string CutByPosition(const std::string& field)
{
    const auto blank = field.find(' ');
    const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
    const auto zone = field.size() > kZoneSearchStart ? field.find(' ', kZoneSearchStart) : std::string::npos;
    const long end = zone == std::string::npos ? -1 : static_cast<long>(zone);
    const long length = end - kDayNameLength;
    if (length <= 0 || start >= field.size())
        return {};
    return Trim(std::string_view(field).substr(start, static_cast<std::size_t>(length)));
}

// The RFC 5322 reading: an optional "Day," in front, then day, month, year
// and time; the zone and any comment behind are left out.
std::string CutBySyntax(const std::string& field)
{
    std::string rest = Trim(field);
    const auto comma = rest.find(',');
    if (comma != std::string::npos && rest.find_first_of(" \t") > comma)
        rest = rest.substr(comma + 1);
    std::istringstream words(rest);
    std::vector<std::string> parts;
    std::string word;
    while (parts.size() < 4 && words >> word)
        parts.push_back(word);
    std::string joined;
    for (const auto& part : parts)
        joined += (joined.empty() ? "" : " ") + part;
    return joined;
}

} // namespace

CMailHeader::CMailHeader(int index, std::uint32_t sizeOctets, const CMessageText& header)
    : m_nIndex(index),
      m_strTo(header.GetTo()),
      m_strCC(header.GetCC()),
      m_strFrom(header.GetFrom()),
      m_strSubject(header.GetSubject()),
      m_nSizeKB(sizeOctets >> 10),
      m_date(ParseDateField(header.GetDate()))
{
}

CDateTime CMailHeader::ParseDateField(const std::string& field)
{
    CDateTime date;
    if (date.ParseDateTime(CutByPosition(field)))
        return date;
    // Dates written without a day name ("15 Nov 1994 08:12:31 -0500") defeat
    // the cut by position; read them by their syntax instead.
    date.ParseDateTime(CutBySyntax(field));
    return date;
}
