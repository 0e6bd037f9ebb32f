/*
 * Converts UTF-8 text for the caseless and Unicode searches: folding case, telling pure ASCII
 * apart, splitting into code points and replacing ill-formed bytes with U+FFFD. Each routine skips
 * ASCII runs with CUtf8Text::NextNonAscii and decodes only non-ASCII sequences with ReadSequence.
 * ReadSequence wraps ICU's U8_NEXT, so an ill-formed part comes back as one negative character
 * with the length ICU gives it.
 */
#include "filter/FoldCase.h"

#include "filter/SearchText.h"
#include "mail/Utf8Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The most bytes one UTF-8 sequence has.
constexpr std::size_t kMaxSequence = 4;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The character whose sequence starts at pos (negative when the bytes
// there are ill-formed) and the bytes it takes: all of a well-formed
// sequence, else the ill-formed part that ICU reads as one.
struct Sequence
{
    UChar32 character;
    std::size_t length;
};

Sequence ReadSequence(std::string_view text, std::size_t pos)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + pos);
    // Capping at four bytes and at the text's end keeps U8_NEXT inside the view. Since pos is
    // below text.size(), U8_NEXT reads at least one byte, so the length is never zero and the
    // callers' loops keep moving.
    const auto available = static_cast<std::int32_t>(std::min(kMaxSequence, text.size() - pos));
    std::int32_t length = 0;
    UChar32 character = 0;
    U8_NEXT(bytes, length, available, character);
    return {character, static_cast<std::size_t>(length)};
}

void AppendCharacter(std::string& out, UChar32 character)
{
    std::uint8_t bytes[kMaxSequence];
    std::int32_t length = 0;
    // The unchecked append fits because any code point needs at most four bytes.
    U8_APPEND_UNSAFE(bytes, length, character);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

} // namespace

std::string FoldCase(std::string_view utf8)
{
    // The ASCII letters fold to the small ones; most texts have nothing else.
    std::string lower = LowerAscii(utf8);
    // Bytes taken from lower must sit at the same positions as in utf8, which relies on LowerAscii
    // keeping the length. For "ÄB", pos starts at 0, Ä folds to ä, pos becomes 2, and the run "b"
    // comes from lower, giving "äb".
    std::size_t pos = CUtf8Text::NextNonAscii(utf8, 0);
    if (pos == utf8.size())
        return lower;
    std::string folded;
    folded.reserve(utf8.size());
    folded.append(lower, 0, pos);
    while (pos < utf8.size()) {
        const Sequence sequence = ReadSequence(utf8, pos);
        // A negative marker is never folded and equals itself, so the ill-formed bytes are copied
        // unchanged.
        const UChar32 fold =
            sequence.character < 0 ? sequence.character : u_foldCase(sequence.character, U_FOLD_CASE_DEFAULT);
        if (fold == sequence.character)
            folded.append(utf8.substr(pos, sequence.length));
        else
            AppendCharacter(folded, fold);
        pos += sequence.length;
        const std::size_t next = CUtf8Text::NextNonAscii(utf8, pos);
        folded.append(lower, pos, next - pos);
        pos = next;
    }
    return folded;
}

bool IsAsciiText(std::string_view text)
{
    return CUtf8Text::NextNonAscii(text, 0) == text.size();
}

std::vector<std::int32_t> Utf8Characters(std::string_view utf8)
{
    constexpr UChar32 kReplacementCharacter = 0xFFFD;
    std::vector<std::int32_t> characters;
    // Each character takes at least one byte, so the text's size bounds the count.
    characters.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t next = CUtf8Text::NextNonAscii(utf8, pos);
        for (; pos < next; ++pos)
            characters.push_back(static_cast<unsigned char>(utf8[pos]));
        if (pos == utf8.size())
            break;
        const Sequence sequence = ReadSequence(utf8, pos);
        characters.push_back(sequence.character < 0 ? kReplacementCharacter : sequence.character);
        pos += sequence.length;
    }
    return characters;
}

std::optional<std::string> RepairUtf8(std::string_view text)
{
    std::optional<std::string> repaired;
    std::size_t copied = 0; // text before this is in repaired
    for (std::size_t pos = CUtf8Text::NextNonAscii(text, 0); pos < text.size();
         pos = CUtf8Text::NextNonAscii(text, pos)) {
        const Sequence sequence = ReadSequence(text, pos);
        if (sequence.character >= 0) {
            pos += sequence.length;
            continue;
        }
        // The copy is made only at the first ill-formed sequence, so well-formed text allocates
        // nothing and gives none. For "a", a lone byte 0xFF, then "b", the result is "a", the
        // three bytes of U+FFFD, then "b".
        if (!repaired) {
            repaired.emplace();
            repaired->reserve(text.size() + kReplacement.size());
        }
        repaired->append(text.substr(copied, pos - copied));
        repaired->append(kReplacement);
        pos += sequence.length;
        copied = pos;
    }
    if (repaired)
        repaired->append(text.substr(copied));
    return repaired;
}
