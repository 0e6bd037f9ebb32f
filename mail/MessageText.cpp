#include "mail/MessageText.h"

#include <cctype>
#include <utility>

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the field called name (any case) begins at pos: the name, then
// its colon.
bool NameAt(std::string_view header, std::size_t pos, std::string_view name)
{
    if (header.size() < pos + name.size() + 1 || header[pos + name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (UpperAscii(header[pos + i]) != UpperAscii(name[i]))
            return false;
    }
    return true;
}

// A CRLF whose next character is neither a blank nor a tab ends a field;
// past the end of the text every character counts as a NUL.
bool EndsField(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return true;
    if (text[pos] != '\r' || pos + 1 >= text.size() || text[pos + 1] != '\n')
        return false;
    const char next = pos + 2 < text.size() ? text[pos + 2] : '\0';
    return next != ' ' && next != '\t';
}

std::string Unfold(std::string value)
{
    std::string joined;
    joined.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, kLineBreak.size(), kLineBreak) == 0) {
            ++i;
            continue;
        }
        joined.push_back(value[i] == '\t' ? ' ' : value[i]);
    }
    const auto first = joined.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    const auto last = joined.find_last_not_of(kWhiteSpace);
    return joined.substr(first, last - first + 1);
}

} // namespace

void CMessageText::SetText(std::string text)
{
    m_text = std::move(text);
    m_bHasText = true;
}

void CMessageText::Clear()
{
    m_text.clear();
    m_text.shrink_to_fit();
    m_bHasText = false;
}

std::string CMessageText::GetHeaderPart() const
{
    const auto end = m_text.find(kBlankLine);
    return end == std::string::npos ? m_text : m_text.substr(0, end);
}

std::string CMessageText::GetBody() const
{
    return std::string(GetBodyView());
}

std::string_view CMessageText::GetBodyView() const
{
    const auto end = m_text.find(kBlankLine);
    return end == std::string::npos ? std::string_view() : std::string_view(m_text).substr(end + kBlankLine.size());
}

std::string CMessageText::TakeBody()
{
    const auto end = m_text.find(kBlankLine);
    std::string body = std::move(m_text);
    Clear();
    if (end == std::string::npos)
        return {};
    body.erase(0, end + kBlankLine.size());
    return body;
}

std::string CMessageText::GetField(std::string_view name) const
{
    // The header part, as if a line break stood in front of it: a field name
    // counts only at the start of a line and must be followed by its colon.
    const auto blankLine = m_text.find(kBlankLine);
    const std::string_view header(m_text.data(), blankLine == std::string::npos ? m_text.size() : blankLine);
    std::size_t lineStart = 0;
    while (!NameAt(header, lineStart, name)) {
        const auto lineBreak = header.find(kLineBreak, lineStart);
        if (lineBreak == std::string_view::npos)
            return {};
        lineStart = lineBreak + kLineBreak.size();
    }
    const std::size_t begin = lineStart + name.size() + 1;
    std::size_t end = begin;
    while (!EndsField(header, end))
        ++end;
    return Unfold(std::string(header.substr(begin, end - begin)));
}
