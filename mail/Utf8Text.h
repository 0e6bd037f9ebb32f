#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Checks and repairs of UTF-8 text that came out of a decoder: what the
// decoders hand on is always well-formed UTF-8.
class CUtf8Text
{
public:
    // Whether text is well-formed UTF-8 (no overlong forms, no surrogates,
    // nothing above U+10FFFF).
    static bool IsValid(std::string_view text);
    // Every byte that does not start a well-formed sequence becomes U+FFFD;
    // text that is valid already comes back unchanged.
    static std::string Repaired(std::string_view text);
    // Cuts text to at most maxBytes, never inside a character.
    static void CutTo(std::string& text, std::size_t maxBytes);
    // The first place at or after at that holds a byte above 0x7F;
    // text.size() when there is none.
    static std::size_t NextNonAscii(std::string_view text, std::size_t at = 0);
    // The length of the well-formed sequence at the start of text, 0 when
    // there is none.
    static std::size_t SequenceLength(std::string_view text);
};
