#pragma once

#include <string>
#include <string_view>

// The text a reader sees in a whole message: its text parts decoded.
class CMimeTextDecoder
{
public:
    // Parts nested deeper than this (multiparts and attached messages
    // counted alike) are not decoded.
    static constexpr int kMaxDepth = 64;

    // headerPart is the message's top-level header (the whole header, or
    // only its Content-Type and Content-Transfer-Encoding lines; empty for
    // text/plain us-ascii 7bit) and body the raw body after the blank line,
    // read in place. Returns the text of every text/plain and text/html
    // part (inline or attached, in attached messages too) in order, joined
    // by CR LF: transfer-decoded (base64, quoted-printable; an unknown
    // encoding taken as it is), turned from its charset into UTF-8
    // (CTextCharset) and HTML reduced to its text (CHtmlToText). Other
    // parts are skipped; a body that is not MIME is one text/plain part.
    // Made-up structure is parsed only so far (thousands of parts or tens
    // of thousands of header lines). Never fails: what cannot be decoded
    // is left out, and the result is well-formed UTF-8 ("" when there is
    // no text). Safe on several threads at once.
    static std::string Decode(std::string_view headerPart, std::string_view body);
};
