#pragma once

#include <string>
#include <string_view>

// The value of one header field as a reader sees it.
class CHeaderFieldDecoder
{
public:
    // The field value raw (unfolded or not) in UTF-8 as a reader sees it:
    // line breaks before a blank are taken out, RFC 2047 encoded words (B
    // and Q, any charset iconv knows) are decoded and adjacent ones joined
    // without the blanks between them, and 8-bit bytes that are not UTF-8
    // are read in declaredCharset (the message's Content-Type charset) when
    // it is given and known, else in Windows-1252. NUL bytes are dropped
    // (a NUL that an encoded word decodes to ends the decoded text). Never
    // fails: the result is well-formed UTF-8 (U+FFFD for what cannot be
    // read) of at most 4 * raw.size() + 16 bytes, and ASCII text without
    // "=?", NUL or folding comes back byte for byte.
    static std::string Decode(std::string_view raw, std::string_view declaredCharset);

    // The charset parameter of a Content-Type value (quoted, RFC 2231 or
    // plain), as written; "" when there is none.
    static std::string DeclaredCharset(std::string_view contentTypeValue);
};
