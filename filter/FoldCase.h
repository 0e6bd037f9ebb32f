#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Case folding of UTF-8 text for the searches that ignore case on the
// decoded texts: every character replaced by its simple case folding (ICU's
// u_foldCase with the default mappings), the one the expressions searched
// on those texts use for ignoring case (CUnicodeRegex). "Ä" and "ä" give
// "ä", "Σ", "σ" and "ς" give "σ", the Kelvin sign gives "k" and the long s
// "s". Bytes that are not well-formed UTF-8 stay as they are.
std::string FoldCase(std::string_view utf8);

// Whether every byte of text is below 0x80.
bool IsAsciiText(std::string_view text);

// Text with every ill-formed UTF-8 sequence (each maximal part of one)
// replaced by U+FFFD; none when text is well-formed already.
std::optional<std::string> RepairUtf8(std::string_view text);

// The characters (code points) of UTF-8 text, U+FFFD for each ill-formed
// part: what the Unicode searches read.
std::vector<std::int32_t> Utf8Characters(std::string_view utf8);
