#include "platform/ShowableText.h"

#include <algorithm>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::string_view kCutMark = "...";

bool IsControl(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

bool IsContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The longest prefix of text of at most limit bytes that does not end
// inside a UTF-8 sequence.
std::size_t WholeCharacters(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    // A sequence is at most four bytes: back off over its continuation bytes.
    for (int i = 0; i < 3 && end > 0 && IsContinuationByte(static_cast<unsigned char>(text[end])); ++i)
        --end;
    return end;
}

} // namespace

std::string ShowableText(std::string_view text, std::size_t maxBytes)
{
    std::string shown;
    shown.reserve(std::min(text.size(), maxBytes));
    for (const char c : text) {
        if (IsControl(static_cast<unsigned char>(c)))
            shown += kReplacement;
        else
            shown += c;
        if (shown.size() > maxBytes)
            break;
    }
    if (shown.size() <= maxBytes)
        return shown;
    const std::size_t room = maxBytes > kCutMark.size() ? maxBytes - kCutMark.size() : 0;
    shown.resize(WholeCharacters(shown, room));
    shown += kCutMark;
    return shown;
}
