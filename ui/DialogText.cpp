/*
 * Converts dialog text for fixed UTF-8 record fields, reads numbers the way atoi does, and orders
 * entries without regard to case.
 */
#include "ui/DialogText.h"

#include "filter/SearchText.h"

#include <algorithm>
#include <climits>

namespace {

bool IsContinuationByte(char byte)
{
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string ToRecordText(const QString& text, std::size_t maxBytes)
{
    const QByteArray bytes = text.toUtf8();
    std::size_t length = std::min(static_cast<std::size_t>(bytes.size()), maxBytes);
    // When the text is cut, this backs up while the first dropped byte continues a character; for
    // example, "é" (two bytes) with maxBytes 1 yields an empty string.
    if (length < static_cast<std::size_t>(bytes.size())) {
        while (length > 0 && IsContinuationByte(bytes[static_cast<qsizetype>(length)]))
            --length;
    }
    return std::string(bytes.constData(), length);
}

int ReadNumber(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<long long>(value * 10 + (text[at].unicode() - u'0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

int ReadNumberOfLast(const QString& text, int count)
{
    // A count larger than the text reads the whole text; for example, ("port 110", 3) gives 110.
    return ReadNumber(text.right(count));
}

bool LessIgnoringCase(const std::string& first, const std::string& second)
{
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end(), [](char a, char b) {
        // Bytes are compared unsigned, so the UTF-8 bytes of non-ASCII characters sort after all
        // ASCII.
        return static_cast<unsigned char>(LowerAsciiByte(a)) < static_cast<unsigned char>(LowerAsciiByte(b));
    });
}
