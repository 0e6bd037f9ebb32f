#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Plain texts looked for in long texts (message bodies), all of them found
// in one pass over a text instead of one search per text. A text can be
// looked for case by case or ignoring the case of the ASCII letters (then
// given in lower case, as the lower-case copies of texts are searched).
// Texts shorter than four bytes are not taken; their searches are made the
// usual way.
//
// Two ways to find candidates, both exact after the comparison that
// follows: where the processor has AVX2, 32 places at a time are tested
// against bitmasks of four bytes in a row of each text (its least common
// ones), one mask per half byte, and the places that pass against a bitmap
// of those four bytes hashed; elsewhere, every few places a four-byte
// window is hashed and looked up in a bitmap of the texts' windows.
class CLiteralSet
{
public:
    // The fewest bytes a text must have to be taken.
    static constexpr std::size_t kMinLength = 4;

    enum class EScanMethod { automatic, hashedWindows, nibbleMasks };
    // A text to look for, and whether it ignores case.
    using CEntry = std::pair<std::string, bool>;

    // Takes each text, in order, unless it is too short or was taken
    // before; Scan reports on them.
    explicit CLiteralSet(const std::vector<CEntry>& entries = {});
    // The number of a text taken, in the order taken; none when it was not.
    std::optional<std::size_t> Find(std::string_view literal, bool ignoreCase) const;
    std::size_t GetSize() const { return m_literals.size(); }
    // Whether the text numbered number ignores case.
    bool IgnoresCase(std::size_t number) const { return m_literals[number].ignoreCase; }

    // Which of the texts taken occur in text, by their numbers: the same as
    // ContainsText on the text (on its lower-case copy for a text that
    // ignores case). With wanted, only the texts it flags are looked for
    // (the fewer, the faster); the others are reported absent. A method the
    // processor lacks falls back to the hashed windows.
    std::vector<bool> Scan(std::string_view text, EScanMethod method = EScanMethod::automatic,
                           const std::vector<bool>* wanted = nullptr) const;

private:
    struct Literal
    {
        std::string text;
        bool ignoreCase;
        std::size_t maskedPlace; // where the bytes the masks test begin
    };
    // One window of a text at one offset from its start.
    struct Window
    {
        std::uint32_t hash;
        std::uint32_t literal;
        std::uint32_t offset;
        bool operator<(const Window& other) const { return hash < other.hash; }
    };
    // Which texts one scan has found, and how many are still missing.
    struct Found
    {
        std::vector<bool> flags;
        std::size_t missing;
    };

    void BuildHashedWindows();
    void BuildMaskOrder();
    void ScanHashedWindows(std::string_view text, Found& found) const;
    void ScanNibbleMasks(std::string_view text, Found& found) const;
    void CheckWindow(std::string_view text, std::size_t position, std::uint32_t hash, Found& found,
                     std::vector<std::uint64_t>& bitmap) const;
    void DropWindows(std::uint32_t literal, const Found& found, std::vector<std::uint64_t>& bitmap) const;
    // Nibble masks: the texts still missing in eight buckets; a bucket's
    // bit in a mask says that the masked bytes of a text of it may begin
    // there.
    using Buckets = std::array<std::vector<std::uint32_t>, 8>;
    Buckets MakeBuckets(const Found& found) const;
    bool CheckBlock(std::string_view text, std::size_t base, unsigned lanes, const std::uint8_t* laneBuckets,
                    const Buckets& buckets, Found& found) const;
    bool CheckBuckets(std::string_view text, std::size_t position, unsigned bits, const Buckets& buckets,
                      Found& found) const;
    void MakeMasks(const Buckets& buckets, const Found& found, std::uint8_t* masks) const;
    static bool Matches(std::string_view text, std::size_t start, const Literal& literal);

    std::vector<Literal> m_literals;
    std::map<std::pair<bool, std::string>, std::size_t> m_numbers;
    // Hashed windows: every stride-th place of a text is looked at; each
    // text's windows at its first stride offsets are in the bitmap, so no
    // occurrence is missed.
    std::size_t m_stride = 1;
    int m_nHashBits = 0; // the bitmaps hold 2 to the power of this bits
    std::vector<std::uint64_t> m_bitmap;
    std::vector<Window> m_windows; // by hash
    // The texts in the order of their masked bytes, for making buckets.
    std::vector<std::uint32_t> m_byMaskedBytes;
    // The hashed four-byte windows of the texts where their masked bytes
    // begin: a second, finer sieve for the places the masks let through.
    std::vector<std::uint64_t> m_placeBitmap;
};
