#pragma once

#include <string>
#include <string_view>

// A downloaded message as a reader sees it, for showing it whole (Message
// Details): header fields decoded, the body reduced to its text.
class CReadableMessage
{
public:
    // The header part with each field whose value reads differently decoded
    // (CHeaderFieldDecoder, in the charset that the header's Content-Type
    // declares): "Name: " and the decoded value on one line, its control
    // characters (but the tab) shown as U+FFFD. Every other line, and what
    // is not a field, stays byte for byte, line ends and folding included.
    static std::string Header(std::string_view headerPart);
    // Header(headerPart), CR LF, then the text a reader sees in body
    // (CMimeTextDecoder: its text parts decoded, HTML as text); body as it
    // came when it holds no such text (nothing in it could be decoded).
    static std::string Text(std::string_view headerPart, std::string_view body);
};
