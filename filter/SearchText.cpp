#include "filter/SearchText.h"

#include "filter/FoldCase.h"
#include "filter/LiteralSet.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kLow7Bits = 0x7F * kEachByte;
constexpr std::uint64_t kHighBits = 0x80 * kEachByte;

} // namespace

CSearchText::CSearchText(std::string_view text, ETextView view) : m_text(text), m_bEmpty(text.empty()), m_view(view)
{
    const void* const nul = std::memchr(text.data(), '\0', text.size());
    if (nul != nullptr)
        m_text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    if (!IsDecoded())
        return;
    // The Unicode searches read characters, which must be well-formed.
    m_ascii = IsAsciiText(m_text);
    if (*m_ascii)
        return;
    if (std::optional<std::string> repaired = RepairUtf8(m_text)) {
        m_repaired = std::make_unique<std::string>(std::move(*repaired));
        m_text = *m_repaired;
    }
}

bool CSearchText::IsAscii()
{
    if (!m_ascii)
        m_ascii = IsAsciiText(m_text);
    return *m_ascii;
}

std::string_view CSearchText::GetLower()
{
    if (!m_lower)
        m_lower = IsDecoded() ? FoldCase(m_text) : LowerAscii(m_text);
    return *m_lower;
}

const std::vector<std::int32_t>& CSearchText::GetCharacters()
{
    if (!m_characters)
        m_characters = Utf8Characters(m_text);
    return *m_characters;
}

void CSearchText::SetLiterals(const CLiteralSet* literals, std::vector<bool> wanted)
{
    m_pLiterals = literals;
    m_wanted = std::move(wanted);
    m_found.reset();
    m_foundFolded.reset();
}

bool CSearchText::Contains(std::string_view part, bool ignoreCase)
{
    const std::optional<std::size_t> number =
        m_pLiterals != nullptr ? m_pLiterals->Find(part, ignoreCase) : std::nullopt;
    if (!number || (!m_wanted.empty() && !m_wanted[*number]))
        return ContainsText(ignoreCase ? GetLower() : Get(), part);
    std::optional<std::vector<bool>>& found = IsDecoded() && ignoreCase ? m_foundFolded : m_found;
    if (!found)
        found = ScanLiterals(ignoreCase);
    return (*found)[*number];
}

std::vector<bool> CSearchText::ScanLiterals(bool ignoreCase)
{
    if (!IsDecoded()) {
        const std::vector<bool>* wanted = m_wanted.empty() ? nullptr : &m_wanted;
        return m_pLiterals->Scan(m_text, CLiteralSet::EScanMethod::automatic, wanted);
    }
    // The literals that ignore case are looked for in the folded copy, the
    // others in the text itself.
    std::vector<bool> wanted(m_pLiterals->GetSize());
    for (std::size_t number = 0; number < wanted.size(); ++number)
        wanted[number] = (m_wanted.empty() || m_wanted[number]) && m_pLiterals->IgnoresCase(number) == ignoreCase;
    return m_pLiterals->Scan(ignoreCase ? GetLower() : Get(), CLiteralSet::EScanMethod::automatic, &wanted);
}

std::string LowerAscii(std::string_view text)
{
    std::string lower(text.size(), '\0');
    std::size_t i = 0;
    // Eight bytes at a time: a byte gets 0x20 added when, without its high
    // bit, it lies from 'A' to 'Z' and its high bit is clear.
    for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t bytes;
        std::memcpy(&bytes, text.data() + i, sizeof bytes);
        const std::uint64_t low7 = bytes & kLow7Bits;
        const std::uint64_t fromA = low7 + (0x80 - 'A') * kEachByte;
        const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kEachByte;
        bytes |= ((fromA ^ pastZ) & ~bytes & kHighBits) >> 2;
        std::memcpy(lower.data() + i, &bytes, sizeof bytes);
    }
    for (; i < text.size(); ++i)
        lower[i] = LowerAsciiByte(text[i]);
    return lower;
}

bool ContainsText(std::string_view text, std::string_view part)
{
#if defined(__GLIBC__)
    // glibc's search skips ahead by whole stretches; find() tries every
    // place where the first byte occurs, which is much slower on long bodies.
    return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
#else
    return text.find(part) != std::string_view::npos;
#endif
}
