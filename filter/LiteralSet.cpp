#include "filter/LiteralSet.h"

#include "filter/SearchText.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZOLVANE_NIBBLE_MASKS 1
#endif

namespace {

// The bitmaps have at least 16 times as many bits as they get set, within
// these bounds (8 KB to 512 KB).
constexpr int kMinHashBits = 16;
constexpr int kMaxHashBits = 22;
// The bytes of a hashed window: those of the shortest text taken.
constexpr std::size_t kWindow = CLiteralSet::kMinLength;
constexpr std::size_t kMaxStride = 8;
// Sets bit 5 of every byte: a capital and its small letter give the same
// value, so one hash serves a text looked for with and without case (other
// bytes may share values too; the comparison sorts those out).
constexpr std::uint32_t kFoldCase = 0x20202020u;
// How many bytes in a row of each text the nibble masks test: a whole
// window.
constexpr std::size_t kMaskedBytes = kWindow;
constexpr std::size_t kTrigram = 3;
constexpr std::size_t kBlock = 32;
// The bytes of one half-byte mask.
constexpr std::size_t kMaskBytes = 16;
// Beyond this many texts the buckets fill up and the masks let through
// too much; the hashed windows do better.
constexpr std::size_t kMaxNibbleLiterals = 32;

std::uint32_t WindowAt(const char* at)
{
    std::uint32_t window;
    std::memcpy(&window, at, sizeof window);
    return window | kFoldCase;
}

std::uint32_t Hash(std::uint32_t window, int bits)
{
    return (window * 0x9E3779B1u) >> (32 - bits);
}

void SetBit(std::vector<std::uint64_t>& bitmap, std::uint32_t hash)
{
    bitmap[hash / 64] |= std::uint64_t{1} << (hash % 64);
}

bool IsSet(const std::vector<std::uint64_t>& bitmap, std::uint32_t hash)
{
    return (bitmap[hash / 64] >> (hash % 64) & 1) != 0;
}

// Roughly how often a byte occurs in mail text, per thousand: spaces and
// the common letters often, capitals (where case counts) and signs seldom.
int Commonness(unsigned char c, bool ignoreCase)
{
    static constexpr int kLetters[26] = {65, 12, 22, 34, 100, 18, 16, 48, 57, 1,  6, 32, 20,
                                         55, 60, 15, 1,  48,  50, 70, 22, 8,  19, 1, 16, 1};
    if (c >= 'a' && c <= 'z')
        return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z')
        return ignoreCase ? kLetters[c - 'A'] : kLetters[c - 'A'] / 10 + 1;
    switch (c) {
    case ' ':
        return 180;
    case '\r':
    case '\n':
    case '.':
    case ',':
        return 15;
    default:
        return c >= '0' && c <= '9' ? 5 : 2;
    }
}

// The most common three letters in a row of English text, which the bytes
// a text is found by had better avoid.
constexpr std::string_view kCommonTrigrams[] = {
    "the", "and", "ing", "ion", "tio", "ent", "ati", "for", "her", "ter", "hat", "tha", "ere", "ate",
    "his", "con", "res", "ver", "all", "ons", "nce", "men", "ith", "ted", "ers", "pro", "thi", "wit",
    "are", "ess", "not", "ive", "was", "ect", "rea", "com", "eve", "per", "int", "est", "sta", "cti",
    "ica", "ist", "ear", "ain", "one", "our", "iti", "rat", "you", "nde", "ill", "out", "ort", "ble"};
constexpr int kCommonTrigramPenalty = 300;

bool IsCommonTrigram(std::string_view text)
{
    const std::string trigram = LowerAscii(text);
    return std::find(std::begin(kCommonTrigrams), std::end(kCommonTrigrams), trigram) != std::end(kCommonTrigrams);
}

// Where in a text the window that the masks test begins: the one whose
// bytes are the least common, so that ordinary text seldom passes.
std::size_t RarestPlace(const std::string& text, bool ignoreCase)
{
    std::size_t best = 0;
    int bestScore = 0;
    for (std::size_t place = 0; place + kWindow <= text.size(); ++place) {
        const std::string_view window = std::string_view(text).substr(place, kWindow);
        int score = 0;
        for (const char c : window)
            score += Commonness(static_cast<unsigned char>(c), ignoreCase);
        for (std::size_t start = 0; start + kTrigram <= kWindow; ++start) {
            if (IsCommonTrigram(window.substr(start, kTrigram)))
                score += kCommonTrigramPenalty;
        }
        if (place == 0 || score < bestScore) {
            best = place;
            bestScore = score;
        }
    }
    return best;
}

#if ZOLVANE_NIBBLE_MASKS
bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// A bucket bit per byte of a half-byte mask for the bytes at `at`.
__attribute__((target("avx2"))) inline __m256i ByteCandidates(const char* at, __m256i lowMask, __m256i highMask)
{
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i low = _mm256_shuffle_epi8(lowMask, _mm256_and_si256(bytes, low4));
    const __m256i high = _mm256_shuffle_epi8(highMask, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low4));
    return _mm256_and_si256(low, high);
}

// A bucket bit per byte of the block at `at`: set where the masked bytes
// of a text of the bucket may begin. masks holds, for each of those bytes,
// the buckets by low half byte and by high half byte.
__attribute__((target("avx2"))) inline __m256i Candidates(const char* at, const __m256i (&masks)[2 * kMaskedBytes])
{
    static_assert(kMaskedBytes == 4, "one mask pair per byte of a window");
    const __m256i first = ByteCandidates(at, masks[0], masks[1]);
    const __m256i second = ByteCandidates(at + 1, masks[2], masks[3]);
    const __m256i third = ByteCandidates(at + 2, masks[4], masks[5]);
    const __m256i fourth = ByteCandidates(at + 3, masks[6], masks[7]);
    return _mm256_and_si256(_mm256_and_si256(first, second), _mm256_and_si256(third, fourth));
}

// The masks of a table, each in both halves of a vector.
__attribute__((target("avx2"))) inline void LoadMasks(const std::uint8_t (&table)[2 * kMaskedBytes][kMaskBytes],
                                                      __m256i (&masks)[2 * kMaskedBytes])
{
    for (std::size_t i = 0; i < 2 * kMaskedBytes; ++i)
        masks[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table[i])));
}
#else
bool HasAvx2()
{
    return false;
}
#endif

} // namespace

CLiteralSet::CLiteralSet(const std::vector<CEntry>& entries)
{
    for (const auto& [text, ignoreCase] : entries) {
        if (text.size() < kMinLength || Find(text, ignoreCase))
            continue;
        m_numbers.emplace(std::make_pair(ignoreCase, text), m_literals.size());
        m_literals.push_back({text, ignoreCase, RarestPlace(text, ignoreCase)});
    }
    if (m_literals.empty())
        return;
    BuildHashedWindows();
    BuildMaskOrder();
}

std::optional<std::size_t> CLiteralSet::Find(std::string_view literal, bool ignoreCase) const
{
    const auto it = m_numbers.find(std::make_pair(ignoreCase, std::string(literal)));
    if (it == m_numbers.end())
        return std::nullopt;
    return it->second;
}

void CLiteralSet::BuildHashedWindows()
{
    std::size_t shortest = m_literals.front().text.size();
    for (const Literal& literal : m_literals)
        shortest = std::min(shortest, literal.text.size());
    // An occurrence of a text of length n covers n - 3 windows in a row, so
    // one in every n - 3 places finds each of them.
    m_stride = std::min(kMaxStride, shortest - kMinLength + 1);
    m_nHashBits = kMinHashBits;
    while (m_nHashBits < kMaxHashBits && (std::size_t{1} << m_nHashBits) < 16 * m_stride * m_literals.size())
        ++m_nHashBits;
    m_bitmap.assign((std::size_t{1} << m_nHashBits) / 64, 0);
    m_placeBitmap.assign(m_bitmap.size(), 0);
    m_windows.clear();
    for (std::size_t number = 0; number < m_literals.size(); ++number) {
        const Literal& literal = m_literals[number];
        for (std::size_t offset = 0; offset < m_stride; ++offset) {
            const std::uint32_t hash = Hash(WindowAt(literal.text.data() + offset), m_nHashBits);
            SetBit(m_bitmap, hash);
            m_windows.push_back({hash, static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(offset)});
        }
        SetBit(m_placeBitmap, Hash(WindowAt(literal.text.data() + literal.maskedPlace), m_nHashBits));
    }
    std::sort(m_windows.begin(), m_windows.end());
}

void CLiteralSet::BuildMaskOrder()
{
    std::vector<std::pair<std::string, std::uint32_t>> byMasked;
    for (std::uint32_t number = 0; number < m_literals.size(); ++number) {
        const Literal& literal = m_literals[number];
        byMasked.emplace_back(LowerAscii(std::string_view(literal.text).substr(literal.maskedPlace, kMaskedBytes)),
                              number);
    }
    std::sort(byMasked.begin(), byMasked.end());
    m_byMaskedBytes.clear();
    for (const auto& entry : byMasked)
        m_byMaskedBytes.push_back(entry.second);
}

CLiteralSet::Buckets CLiteralSet::MakeBuckets(const Found& found) const
{
    // Texts whose masked bytes are alike share a bucket, so that together
    // they let through little more than each alone.
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t number : m_byMaskedBytes) {
        if (!found.flags[number])
            missing.push_back(number);
    }
    Buckets buckets;
    for (std::size_t rank = 0; rank < missing.size(); ++rank)
        buckets[rank * buckets.size() / missing.size()].push_back(missing[rank]);
    return buckets;
}

std::vector<bool> CLiteralSet::Scan(std::string_view text, EScanMethod method, const std::vector<bool>* wanted) const
{
    // A text not wanted counts as found from the start, so that nothing
    // looks for it.
    Found found{std::vector<bool>(m_literals.size(), false), m_literals.size()};
    for (std::size_t number = 0; wanted != nullptr && number < m_literals.size(); ++number) {
        if (!(*wanted)[number]) {
            found.flags[number] = true;
            --found.missing;
        }
    }
    if (found.missing != 0 && text.size() >= kMinLength) {
        if (method == EScanMethod::automatic)
            method = found.missing <= kMaxNibbleLiterals ? EScanMethod::nibbleMasks : EScanMethod::hashedWindows;
        if (method == EScanMethod::nibbleMasks && HasAvx2())
            ScanNibbleMasks(text, found);
        else
            ScanHashedWindows(text, found);
    }
    for (std::size_t number = 0; wanted != nullptr && number < m_literals.size(); ++number)
        found.flags[number] = found.flags[number] && (*wanted)[number];
    return std::move(found.flags);
}

void CLiteralSet::ScanHashedWindows(std::string_view text, Found& found) const
{
    // The scan's own bitmap, from which the windows of found texts go.
    std::vector<std::uint64_t> bitmap = m_bitmap;
    const char* const data = text.data();
    const std::size_t last = text.size() - kMinLength;
    for (std::size_t position = 0; position <= last && found.missing != 0; position += m_stride) {
        const std::uint32_t hash = Hash(WindowAt(data + position), m_nHashBits);
        if (IsSet(bitmap, hash))
            CheckWindow(text, position, hash, found, bitmap);
    }
}

void CLiteralSet::CheckWindow(std::string_view text, std::size_t position, std::uint32_t hash, Found& found,
                              std::vector<std::uint64_t>& bitmap) const
{
    const auto [first, end] = std::equal_range(m_windows.begin(), m_windows.end(), Window{hash, 0, 0});
    for (auto window = first; window != end; ++window) {
        if (found.flags[window->literal] || position < window->offset ||
            !Matches(text, position - window->offset, m_literals[window->literal]))
            continue;
        found.flags[window->literal] = true;
        --found.missing;
        DropWindows(window->literal, found, bitmap);
    }
}

void CLiteralSet::DropWindows(std::uint32_t literal, const Found& found, std::vector<std::uint64_t>& bitmap) const
{
    // A text found once needs no more looking at: its windows leave the
    // bitmap unless a text still missing shares them, so that a text found
    // early (a signature, a common phrase) costs nothing further.
    for (const Window& window : m_windows) {
        if (window.literal != literal)
            continue;
        const auto [first, end] = std::equal_range(m_windows.begin(), m_windows.end(), window);
        const bool shared =
            std::any_of(first, end, [&found](const Window& other) { return !found.flags[other.literal]; });
        if (!shared)
            bitmap[window.hash / 64] &= ~(std::uint64_t{1} << (window.hash % 64));
    }
}

#if ZOLVANE_NIBBLE_MASKS
__attribute__((target("avx2"))) void CLiteralSet::ScanNibbleMasks(std::string_view text, Found& found) const
{
    const Buckets buckets = MakeBuckets(found);
    alignas(16) std::uint8_t table[2 * kMaskedBytes][kMaskBytes];
    __m256i masks[2 * kMaskedBytes];
    MakeMasks(buckets, found, &table[0][0]);
    LoadMasks(table, masks);
    const std::size_t size = text.size();
    const std::size_t last = size - kWindow;
    // The last block is read from a copy padded with zeros, so that no load
    // reaches past the text.
    char padded[kBlock + kBlock] = {};
    for (std::size_t base = 0; base <= last; base += kBlock) {
        const char* at = text.data() + base;
        if (base + kBlock + kMaskedBytes - 1 > size) {
            std::memcpy(padded, at, size - base);
            at = padded;
        }
        const __m256i candidates = Candidates(at, masks);
        const auto lanes =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(candidates, _mm256_setzero_si256())));
        if (lanes == 0)
            continue;
        alignas(32) std::uint8_t laneBuckets[kBlock];
        _mm256_store_si256(reinterpret_cast<__m256i*>(laneBuckets), candidates);
        if (!CheckBlock(text, base, lanes, laneBuckets, buckets, found))
            continue;
        if (found.missing == 0)
            return;
        MakeMasks(buckets, found, &table[0][0]);
        LoadMasks(table, masks);
    }
}
#else
void CLiteralSet::ScanNibbleMasks(std::string_view text, Found& found) const
{
    ScanHashedWindows(text, found);
}
#endif

bool CLiteralSet::CheckBlock(std::string_view text, std::size_t base, unsigned lanes, const std::uint8_t* laneBuckets,
                             const Buckets& buckets, Found& found) const
{
    bool foundMore = false;
    for (; lanes != 0; lanes &= lanes - 1) {
        const std::size_t lane = static_cast<std::size_t>(std::countr_zero(lanes));
        const std::size_t position = base + lane;
        // The four bytes from there must also be a text's window, which
        // ordinary text passing the masks by chance seldom is.
        if (position + kWindow <= text.size() &&
            IsSet(m_placeBitmap, Hash(WindowAt(text.data() + position), m_nHashBits)))
            foundMore |= CheckBuckets(text, position, laneBuckets[lane], buckets, found);
    }
    return foundMore;
}

bool CLiteralSet::CheckBuckets(std::string_view text, std::size_t position, unsigned bits, const Buckets& buckets,
                               Found& found) const
{
    bool foundMore = false;
    for (; bits != 0; bits &= bits - 1) {
        for (const std::uint32_t number : buckets[static_cast<std::size_t>(std::countr_zero(bits))]) {
            const Literal& literal = m_literals[number];
            if (found.flags[number] || position < literal.maskedPlace ||
                !Matches(text, position - literal.maskedPlace, literal))
                continue;
            found.flags[number] = true;
            --found.missing;
            foundMore = true;
        }
    }
    return foundMore;
}

void CLiteralSet::MakeMasks(const Buckets& buckets, const Found& found, std::uint8_t* masks) const
{
    std::memset(masks, 0, 2 * kMaskedBytes * kMaskBytes);
    for (std::size_t bucket = 0; bucket < buckets.size(); ++bucket) {
        const auto bit = static_cast<std::uint8_t>(1u << bucket);
        for (const std::uint32_t number : buckets[bucket]) {
            if (found.flags[number])
                continue;
            const Literal& literal = m_literals[number];
            for (std::size_t j = 0; j < kMaskedBytes; ++j) {
                const auto c = static_cast<unsigned char>(literal.text[literal.maskedPlace + j]);
                masks[2 * j * kMaskBytes + (c & 0x0F)] |= bit;
                masks[(2 * j + 1) * kMaskBytes + (c >> 4)] |= bit;
                // A small letter that ignores case may also stand as a capital.
                if (literal.ignoreCase && c >= 'a' && c <= 'z')
                    masks[(2 * j + 1) * kMaskBytes + ((c - 0x20) >> 4)] |= bit;
            }
        }
    }
}

bool CLiteralSet::Matches(std::string_view text, std::size_t start, const Literal& literal)
{
    const std::string& wanted = literal.text;
    if (text.size() - start < wanted.size())
        return false;
    if (!literal.ignoreCase)
        return std::memcmp(text.data() + start, wanted.data(), wanted.size()) == 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (LowerAsciiByte(text[start + i]) != wanted[i])
            return false;
    }
    return true;
}
