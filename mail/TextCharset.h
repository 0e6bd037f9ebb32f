#pragma once

#include <string>
#include <string_view>

// The bytes of a text part turned into UTF-8.
class CTextCharset
{
public:
    // bytes read in charset when it is one iconv knows (us-ascii aside,
    // which 8-bit text often wrongly claims), else as UTF-8 when they are
    // valid UTF-8, else as Windows-1252. Never fails: what cannot be read
    // becomes U+FFFD, NUL characters are dropped, and the result is
    // well-formed UTF-8 of at most 4 * bytes.size() + 16 bytes.
    static std::string ToUtf8(std::string_view bytes, std::string_view charset);
};
