#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CLiteralSet;

// Which view of a message text a search text is: the raw bytes as they
// came, or the text a reader sees (decoded from MIME, in UTF-8), which the
// searches read with Unicode semantics.
enum class ETextView { raw, decoded };

// A message text as the pattern searches read it: up to its first NUL (the
// way a zero-terminated text is read), with its lower-case copy made once,
// on first use, for the case-insensitive searches. Refers to the text it
// was made from, which must outlive it.
//
// A decoded text is kept well-formed UTF-8 (each ill-formed sequence in a
// copy of it replaced by U+FFFD), and its lower-case copy is its case
// folding (FoldCase), where every letter has one form, not only ASCII's.
class CSearchText
{
public:
    explicit CSearchText(std::string_view text, ETextView view = ETextView::raw);
    // A text that is about to go away cannot be referred to.
    explicit CSearchText(std::string&&, ETextView = ETextView::raw) = delete;

    // Whether the whole text is empty (an empty text satisfies no condition).
    bool IsEmpty() const { return m_bEmpty; }
    bool IsDecoded() const { return m_view == ETextView::decoded; }
    // The text up to its first NUL.
    std::string_view Get() const { return m_text; }
    // Whether that holds only ASCII bytes; worked out on first use.
    bool IsAscii();
    // The same with the ASCII capitals made small (a decoded text: case
    // folded).
    std::string_view GetLower();
    // The characters of the text (Utf8Characters), for the Unicode
    // searches; made on first use, only for a text of at most
    // kCharacterCopyLimit bytes (four bytes a character would otherwise
    // make the copy the largest thing a check holds).
    const std::vector<std::int32_t>& GetCharacters();
    static constexpr std::size_t kCharacterCopyLimit = 1 << 20;

    // Texts that Contains is often asked about (a message body's): those
    // that wanted flags (all when it is empty) are all looked for in one
    // pass over the text, on the first question about one of them; any
    // other is searched on its own. The set must outlive this text.
    void SetLiterals(const CLiteralSet* literals, std::vector<bool> wanted = {});
    // Whether part occurs in the text, or with ignoreCase in its lower-case
    // copy (part then given in lower case, or case folded for a decoded
    // text): ContainsText on either.
    bool Contains(std::string_view part, bool ignoreCase);

private:
    // Which of the literals a scan finds: of a decoded text, the copy
    // ignoreCase says and only the literals that ignore case alike.
    std::vector<bool> ScanLiterals(bool ignoreCase);

    std::string_view m_text;
    bool m_bEmpty;
    ETextView m_view;
    std::unique_ptr<std::string> m_repaired; // a decoded text made well-formed
    std::optional<bool> m_ascii;
    std::optional<std::string> m_lower;
    std::optional<std::vector<std::int32_t>> m_characters;
    const CLiteralSet* m_pLiterals = nullptr;
    std::vector<bool> m_wanted;
    std::optional<std::vector<bool>> m_found;       // what a scan for m_pLiterals found
    std::optional<std::vector<bool>> m_foundFolded; // the same in a decoded text's folded copy
};

// The ASCII capitals of text made small; every other byte stays (the
// case-insensitive searches and the lists compare this way).
std::string LowerAscii(std::string_view text);
// The same for one byte.
inline char LowerAsciiByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether part occurs in text, byte for byte (an empty part always does).
bool ContainsText(std::string_view text, std::string_view part);
