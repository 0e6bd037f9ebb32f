// A whole message made of any bytes, split at its first blank line into
// header and body, decoded to the text a reader sees. Beyond not crashing,
// hanging or taking memory without end it must hold:
// - the text is well-formed UTF-8;
// - it is at most 8 bytes for each byte of the message, and 64 more (text
//   in a charset grows at most fourfold, and parts are joined by CR LF).
#include "mail/MimeTextDecoder.h"
#include "mail/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    const std::size_t blankLine = message.find("\r\n\r\n");
    const std::string_view header = message.substr(0, blankLine);
    const std::string_view body =
        blankLine == std::string_view::npos ? std::string_view() : message.substr(blankLine + 4);
    const std::string text = CMimeTextDecoder::Decode(header, body);
    Check(CUtf8Text::IsValid(text), "decoded text is not valid UTF-8");
    Check(text.size() <= 8 * size + 64, "decoded text longer than the bound");
    return 0;
}
