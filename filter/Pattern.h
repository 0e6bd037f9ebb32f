#pragma once

#include "filter/RequiredLiterals.h"
#include "filter/SearchText.h"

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

private:
    bool HoldsRequiredText(CSearchText& text) const;

    bool m_bEmpty;
    bool m_bIgnoreCase;
    std::optional<boost::regex> m_regex;  // none: it does not compile
    CRequiredLiterals m_required;         // lower case when case is ignored
};
