#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An expression searched with Unicode semantics on UTF-8 text (the decoded
// texts of a message): Boost.Regex over the text's characters, with ICU's
// character classes, so that "." matches one character, "\w" any letter or
// digit, and "^" and "$" match at line breaks. Ignoring case compares the
// simple case foldings of the characters (FoldCase): "Σ", "σ" and "ς" are
// one letter, and so are "K", "k" and the Kelvin sign.
class CUnicodeRegex
{
public:
    // Compiles the UTF-8 text of an expression in Perl syntax, the text
    // CompileRegex gave Boost for the byte search. IsCompiled is false when
    // it does not compile (ill-formed UTF-8 among others).
    CUnicodeRegex(const std::string& text, bool ignoreCase);

    bool IsCompiled() const { return m_regex != nullptr; }
    // Whether the expression is found in a text given as its characters
    // (Utf8Characters): a search over the characters themselves gives up
    // after as many steps as the byte search over as many bytes, where one
    // over the UTF-8 bytes could take a hundred million. None when it did
    // not compile or the search gives up.
    std::optional<bool> Search(std::span<const std::int32_t> characters) const;
    // The same over well-formed UTF-8 read in place, for texts too long to
    // copy as characters: over as long a text a search gives up after about
    // as many steps either way.
    std::optional<bool> Search(std::string_view utf8) const;

    // The characters of an expression's UTF-8 text, to be compiled from the
    // first to the one before the last: the last is a 0 that is not part of
    // it. Boost 1.74's parser reads a character past the end of some
    // expressions ("(?3" at the end), which must not leave the buffer. None
    // for ill-formed UTF-8.
    static std::optional<std::vector<std::int32_t>> ExpressionCharacters(const std::string& text);

private:
    class CCompiled;
    std::shared_ptr<const CCompiled> m_regex; // null: it does not compile
};
