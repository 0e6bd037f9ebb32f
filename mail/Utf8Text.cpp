/*
 * Checks, repairs and cuts UTF-8 text by the well-formedness table of RFC 3629. SequenceLength
 * judges one sequence at the front of a view. IsValid skips ASCII runs with NextNonAscii and
 * checks only what lies between them. Repaired walks the text and turns each byte that starts no
 * well-formed sequence into U+FFFD. CutTo shortens a string without splitting a character.
 */
#include "mail/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool IsContinuation(unsigned char c)
{
    // Continuation bytes have the pattern 10xxxxxx, that is 0x80 to 0xBF.
    return (c & 0xC0) == 0x80;
}

} // namespace

std::size_t CUtf8Text::NextNonAscii(std::string_view text, std::size_t at)
{
    // Plain ASCII, which most of a text is, is passed over eight bytes at a
    // time.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    while (at + sizeof(std::uint64_t) <= text.size()) {
        std::uint64_t word;
        // memcpy reads the eight bytes without needing alignment. Any byte with its top bit set
        // fails the mask, and the byte loop below then finds which byte it is.
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & kHighBits) != 0)
            break;
        at += sizeof word;
    }
    // This loop covers the tail shorter than eight bytes and also pins down the non-ASCII byte
    // inside the word that stopped the loop above.
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

std::size_t CUtf8Text::SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return 1;
    // The range of the second byte depends on the lead (RFC 3629 table).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 the second byte must be A0 or more, which keeps out overlong forms. After ED it
        // must stop at 9F, which keeps out the surrogates U+D800 to U+DFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 the second byte must be 90 or more, against overlong forms. After F4 it must
        // stop at 8F, so nothing passes U+10FFFF. Leads F5 to FF start nothing.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text counts as malformed.
    if (text.size() < length)
        return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i])))
            return 0;
    }
    return length;
}

bool CUtf8Text::IsValid(std::string_view text)
{
    std::size_t at = 0;
    while ((at = NextNonAscii(text, at)) < text.size()) {
        const std::size_t length = SequenceLength(text.substr(at));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string CUtf8Text::Repaired(std::string_view text)
{
    std::string repaired;
    repaired.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = SequenceLength(text.substr(at));
        if (length == 0) {
            // Only one byte is replaced, so the next byte is tried as a lead again. For example,
            // E2 82 41 becomes U+FFFD, U+FFFD, A.
            repaired += kReplacement;
            ++at;
            continue;
        }
        repaired.append(text.substr(at, length));
        at += length;
    }
    return repaired;
}

void CUtf8Text::CutTo(std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return;
    std::size_t end = maxBytes;
    // Stepping back over continuation bytes at the cut lands on the lead of the character that
    // would be split. For example, with a three-byte character at 4 to 6 and maxBytes 5, the text
    // is cut to 4 bytes.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end])))
        --end;
    text.resize(end);
}
