// A message text made of any bytes: its header part and body, its fields
// and the header record built from it. The input's first byte gives the
// length of a field name taken from the bytes after it; the rest is the
// message. Beyond not crashing it must hold:
// - header part, blank line and body make up the text again;
// - every field lookup gives what the plain reading of the lookup rule
//   gives: the first "CRLF name:" in an upper-case copy of CRLF + header
//   part, the value up to a CRLF that is not followed by a blank or tab,
//   its CRLFs removed, its tabs made blanks, its ends trimmed;
// - the header record holds the message's texts, its date as the Date field
//   reader reads it and its size in KB.
#include "mail/MailHeader.h"
#include "mail/MessageText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kUsualNames[] = {"From", "Subject", "Date", "To", "CC", "subject", "Reply-To"};
constexpr std::size_t kLongestName = 31;

void Check(bool holds, const char* what, std::string_view name)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s (field name \"%.*s\")\n", what, static_cast<int>(name.size()), name.data());
    std::abort();
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The character at pos; past the end every character counts as a NUL.
char At(std::string_view text, std::size_t pos)
{
    return pos < text.size() ? text[pos] : '\0';
}

// The lookup rule, step by step on copies, as plainly as it can be written.
std::string PlainField(std::string_view message, std::string_view name)
{
    const std::string h = "\r\n" + std::string(message.substr(0, message.find(kBlankLine)));
    const std::string key = "\r\n" + Upper(name) + ":";
    const std::size_t at = Upper(h).find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + key.size();
    std::size_t end = begin;
    while (end < h.size() &&
           !(h[end] == '\r' && At(h, end + 1) == '\n' && At(h, end + 2) != ' ' && At(h, end + 2) != '\t'))
        ++end;
    std::string value = h.substr(begin, end - begin);
    for (std::size_t crlf = value.find("\r\n"); crlf != std::string::npos; crlf = value.find("\r\n", crlf))
        value.erase(crlf, 2);
    for (char& c : value)
        if (c == '\t')
            c = ' ';
    const std::size_t first = value.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    return value.substr(first, value.find_last_not_of(kWhiteSpace) - first + 1);
}

void CheckParts(const CMessageText& message)
{
    const std::string& text = message.GetText();
    const std::size_t blankLine = text.find(kBlankLine);
    const std::string header = message.GetHeaderPart();
    const std::string body = message.GetBody();
    Check(message.GetBodyView() == body, "body read in place differs", {});
    if (blankLine == std::string::npos)
        Check(header == text && body.empty(), "a text without a blank line is not all header", {});
    else
        Check(header + std::string(kBlankLine) + body == text, "header, blank line and body differ from the text", {});
}

void CheckField(const CMessageText& message, std::string_view name)
{
    Check(message.GetField(name) == PlainField(message.GetText(), name), "field lookup differs from the rule", name);
}

void CheckRecord(const CMessageText& message, std::uint32_t size)
{
    const CMailHeader record(7, size, message);
    Check(record.m_nIndex == 7 && record.m_nSizeKB == size >> 10, "record index or size", {});
    Check(record.m_strFrom == message.GetFrom() && record.m_strTo == message.GetTo() &&
              record.m_strCC == message.GetCC() && record.m_strSubject == message.GetSubject(),
          "record texts differ from the fields", {});
    Check(record.m_date == CMailHeader::ParseDateField(message.GetDate()), "record date differs from the field's",
          "Date");
    Check(!record.m_text.HasText(), "record holds a text nobody asked for", {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nameLength = std::min<std::size_t>(data[0] % (kLongestName + 1), input.size());
    const std::string_view name = input.substr(0, nameLength);
    CMessageText message;
    message.SetText(std::string(input.substr(nameLength)));

    CheckParts(message);
    for (const std::string_view usual : kUsualNames)
        CheckField(message, usual);
    CheckField(message, name);
    CheckRecord(message, static_cast<std::uint32_t>(message.GetText().size()));

    const std::string body = message.GetBody();
    Check(message.TakeBody() == body && !message.HasText() && message.GetText().empty(),
          "taking the body differs from reading it", {});
    return 0;
}
