#include "filter/UnicodeRegex.h"

#include <boost/regex/icu.hpp>
#include <unicode/uchar.h>

#include <exception>
#include <type_traits>

namespace {

// ICU's regex traits with case ignored the way FoldCase folds: each
// character's simple case folding instead of its lower case, so that "ς"
// meets "σ" and the long s meets "s".
class CFoldCaseTraits : public boost::icu_regex_traits
{
public:
    char_type translate(char_type c) const { return c; }
    char_type translate_nocase(char_type c) const { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }
    char_type translate(char_type c, bool icase) const { return icase ? translate_nocase(c) : translate(c); }
};

using CCharacters = boost::u8_to_u32_iterator<const char*, UChar32>;

} // namespace

class CUnicodeRegex::CCompiled : public boost::basic_regex<UChar32, CFoldCaseTraits>
{
public:
    using basic_regex::basic_regex;
};

CUnicodeRegex::CUnicodeRegex(const std::string& text, bool ignoreCase)
{
    const boost::regex_constants::syntax_option_type options =
        ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl;
    const std::optional<std::vector<std::int32_t>> characters = ExpressionCharacters(text);
    if (!characters)
        return;
    const UChar32* const first = characters->data();
    try {
        m_regex = std::make_shared<const CCompiled>(first, first + characters->size() - 1, options);
    } catch (const std::exception&) {
        // Boost rejects the expression.
    }
}

std::optional<std::vector<std::int32_t>> CUnicodeRegex::ExpressionCharacters(const std::string& text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    try {
        std::vector<std::int32_t> characters(CCharacters(begin, begin, end), CCharacters(end, begin, end));
        characters.push_back(0);
        return characters;
    } catch (const std::exception&) {
        // Not UTF-8.
        return std::nullopt;
    }
}

std::optional<bool> CUnicodeRegex::Search(std::string_view utf8) const
{
    if (!m_regex)
        return std::nullopt;
    const char* const begin = utf8.data();
    const char* const end = begin + utf8.size();
    try {
        return boost::regex_search(CCharacters(begin, begin, end), CCharacters(end, begin, end), *m_regex);
    } catch (const std::exception&) {
        // Boost gives up on searches that would take too long, and on bytes
        // that are not UTF-8.
        return std::nullopt;
    }
}

std::optional<bool> CUnicodeRegex::Search(std::span<const std::int32_t> characters) const
{
    static_assert(std::is_same_v<UChar32, std::int32_t>, "ICU's characters are 32-bit integers");
    if (!m_regex)
        return std::nullopt;
    try {
        return boost::regex_search(characters.data(), characters.data() + characters.size(), *m_regex);
    } catch (const std::exception&) {
        // Boost gives up on searches that would take too long.
        return std::nullopt;
    }
}
