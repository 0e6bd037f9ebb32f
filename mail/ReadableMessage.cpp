#include "mail/ReadableMessage.h"

#include "mail/HeaderFieldDecoder.h"
#include "mail/MessageText.h"
#include "mail/MimeTextDecoder.h"
#include "platform/ShowableText.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// The end of the field that starts at start: past the CR LF of its last
// line (the folded lines that follow it, which start with a blank or a
// tab, included), or the end of the header.
std::size_t FieldEnd(std::string_view header, std::size_t start)
{
    std::size_t end = start;
    for (;;) {
        const std::size_t lineBreak = header.find(kLineBreak, end);
        if (lineBreak == std::string_view::npos)
            return header.size();
        end = lineBreak + kLineBreak.size();
        if (end >= header.size() || (header[end] != ' ' && header[end] != '\t'))
            return end;
    }
}

// A field value with the line breaks of its folding taken out.
std::string Unfolded(std::string_view value)
{
    std::string unfolded;
    unfolded.reserve(value.size());
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t lineBreak = std::min(value.find(kLineBreak, start), value.size());
        unfolded += value.substr(start, lineBreak - start);
        start = lineBreak + kLineBreak.size();
    }
    return unfolded;
}

// One field (or a line that is no field) as a reader sees it.
std::string ReadableField(std::string_view field, std::string_view charset)
{
    const std::size_t colon = field.find(':');
    const std::size_t lineBreak = field.find(kLineBreak);
    if (colon == std::string_view::npos || (lineBreak != std::string_view::npos && colon > lineBreak))
        return std::string(field);
    const bool endsLine = field.ends_with(kLineBreak);
    std::string_view value = field.substr(colon + 1, field.size() - colon - 1 - (endsLine ? kLineBreak.size() : 0));
    // The blanks after the colon are kept as they are.
    const std::size_t text = std::min(value.find_first_not_of(" \t"), value.size());
    const std::string_view blanks = value.substr(0, text);
    value.remove_prefix(text);
    const std::string decoded = CHeaderFieldDecoder::Decode(value, charset);
    if (decoded == Unfolded(value))
        return std::string(field);
    std::string line(field.substr(0, colon + 1));
    line += blanks;
    line += ShowableText(decoded, std::numeric_limits<std::size_t>::max());
    if (endsLine)
        line += kLineBreak;
    return line;
}

} // namespace

std::string CReadableMessage::Header(std::string_view headerPart)
{
    CMessageText text;
    text.SetText(std::string(headerPart));
    const std::string charset = CHeaderFieldDecoder::DeclaredCharset(text.GetField("Content-Type"));
    std::string readable;
    readable.reserve(headerPart.size());
    for (std::size_t start = 0; start < headerPart.size();) {
        const std::size_t end = FieldEnd(headerPart, start);
        readable += ReadableField(headerPart.substr(start, end - start), charset);
        start = end;
    }
    return readable;
}

std::string CReadableMessage::Text(std::string_view headerPart, std::string_view body)
{
    std::string text = Header(headerPart) + std::string(kLineBreak);
    const std::string decoded = body.empty() ? std::string() : CMimeTextDecoder::Decode(headerPart, body);
    text += decoded.empty() ? body : decoded;
    return text;
}
