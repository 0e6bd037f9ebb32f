#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Text in and out of the fixed-size text fields of the database records.
// A field holds single-byte text ended by a zero byte; a text longer than
// the field less its terminator is cut to fit (byte by byte: callers that
// must not split a character cut before storing). What stands after the
// terminator is either zeroed or kept, as each store operation says.
class CRecordText
{
public:
    // The text of a field, up to its terminator; the whole field when a
    // damaged record has none. Never reads beyond the field.
    template <std::size_t N>
    static std::string Read(const char (&field)[N]);

    // Stores text, cut to N - 1 bytes and terminated; every byte after the
    // terminator is zeroed, so nothing of an earlier, longer text stays.
    template <std::size_t N>
    static void StoreZeroFilled(char (&field)[N], std::string_view text);

    // Stores text, cut to N - 1 bytes, and its terminator, as an edit in
    // place does: the bytes after the terminator stay as they stood.
    template <std::size_t N>
    static void StoreKeepingTail(char (&field)[N], std::string_view text);

private:
    // The number of bytes of text that fit in a field of N bytes with its
    // terminator.
    template <std::size_t N>
    static std::size_t FittingLength(std::string_view text)
    {
        static_assert(N > 0, "a text field holds at least its terminator");
        return std::min(text.size(), N - 1);
    }
};

template <std::size_t N>
std::string CRecordText::Read(const char (&field)[N])
{
    const auto* end = static_cast<const char*>(std::memchr(field, '\0', N));
    return std::string(field, end == nullptr ? field + N : end);
}

template <std::size_t N>
void CRecordText::StoreZeroFilled(char (&field)[N], std::string_view text)
{
    const std::size_t length = FittingLength<N>(text);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

template <std::size_t N>
void CRecordText::StoreKeepingTail(char (&field)[N], std::string_view text)
{
    const std::size_t length = FittingLength<N>(text);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}
