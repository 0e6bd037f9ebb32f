#pragma once

#include "filter/RequiredLiterals.h"
#include "filter/SearchText.h"
#include "filter/UnicodeRegex.h"

#include <boost/regex.hpp>

#include <optional>
#include <string>
#include <vector>

// One expression made ready for searching many texts: compiled once in Perl
// syntax (ignoring case or not) through CompileRegex, with the plain texts
// of which any match must hold one (RequiredLiterals, read from the text
// Boost was given). A text without any of them is not
// found without being searched, which is what a search would say, and an
// expression of plain characters is found wherever its text occurs.
//
// A decoded text is searched with Unicode semantics (CUnicodeRegex, compiled
// from the same text on first need), except one of ASCII only searched for
// an expression of ASCII only, where characters and bytes are the same and
// the byte search answers. The required texts hold there too unless a
// repeat follows a character of several bytes (read byte by byte, "ä?"
// would require the first byte of "ä"). Where the Unicode reading does not
// compile what the byte reading did, a decoded text gets the byte search.
//
// Not for use by two threads at once (the Unicode expression is made on
// first need).
class CPattern
{
public:
    enum class Result { found, notFound, failed };

    // The expression is read up to its first NUL, like the texts.
    CPattern(const std::string& expression, bool ignoreCase);

    // found or notFound; failed when the expression does not compile or
    // the search gives up. An empty expression is never found.
    Result Search(CSearchText& text) const;

    // Plain texts of which a text must hold one to be searched at all (in
    // lower case when case is ignored).
    const std::vector<std::string>& GetRequiredTexts() const { return m_required.m_anyOf; }
    bool IgnoresCase() const { return m_bIgnoreCase; }
    // Whether the expression Boost was given holds only ASCII: then a
    // decoded text of ASCII only is searched just as a raw one.
    bool IsAscii() const { return m_bAscii; }

private:
    Result SearchBytes(CSearchText& text, bool prefilter) const;
    Result SearchUnicode(CSearchText& text) const;
    bool HoldsRequiredText(CSearchText& text, const CRequiredLiterals& required) const;

    bool m_bEmpty;
    bool m_bIgnoreCase;
    bool m_bAscii = true;
    std::optional<boost::regex> m_regex; // none: it does not compile
    std::string m_text;                  // what Boost was given
    CRequiredLiterals m_required;        // lower case when case is ignored
    // The same for a search of the characters (folded when case is
    // ignored); none when they do not hold there.
    std::optional<CRequiredLiterals> m_characterRequired;
    mutable std::optional<CUnicodeRegex> m_unicode; // made on first need
};
