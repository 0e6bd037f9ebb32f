#pragma once

#include <optional>
#include <string>
#include <string_view>

// A message text as the pattern searches read it: up to its first NUL (the
// way a zero-terminated text is read), with its lower-case copy made once,
// on first use, for the case-insensitive searches. Refers to the text it
// was made from, which must outlive it.
class CSearchText
{
public:
    explicit CSearchText(const std::string& text);
    // A text that is about to go away cannot be referred to.
    explicit CSearchText(std::string&&) = delete;

    // Whether the whole text is empty (an empty text satisfies no condition).
    bool IsEmpty() const { return m_bEmpty; }
    // The text up to its first NUL.
    std::string_view Get() const { return m_text; }
    // The same with the ASCII capitals made small.
    std::string_view GetLower();

private:
    std::string_view m_text;
    bool m_bEmpty;
    std::optional<std::string> m_lower;
};

// The ASCII capitals of text made small; every other byte stays (the
// case-insensitive searches and the lists compare this way).
std::string LowerAscii(std::string_view text);
// Whether part occurs in text, byte for byte (an empty part always does).
bool ContainsText(std::string_view text, std::string_view part);
