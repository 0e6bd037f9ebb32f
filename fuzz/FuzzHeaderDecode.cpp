// One header field value made of any bytes, decoded as a reader sees it.
// The input's first byte picks the charset the message declares (or none);
// the rest is the field. Beyond not crashing it must hold:
// - the decoded text is well-formed UTF-8;
// - it is at most 4 bytes for each byte of the field, and 16 more;
// - ASCII without "=?", NUL or a folding line break comes back unchanged.
#include "mail/HeaderFieldDecoder.h"
#include "mail/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kCharsets[] = {"",          "utf-8",  "iso-8859-1", "windows-1252",
                                          "big5",      "gb2312", "koi8-r",     "iso-2022-jp",
                                          "shift_jis", "utf-16", "x-unknown",  "no-such-charset"};

void Check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool IsPlainAscii(std::string_view field)
{
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c == 0 || c >= 0x80)
            return false;
        const bool folds = (c == '\n') && i + 1 < field.size() && (field[i + 1] == ' ' || field[i + 1] == '\t');
        if (folds)
            return false;
    }
    return field.find("=?") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view charset = kCharsets[data[0] % std::size(kCharsets)];
    const std::string_view field(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string decoded = CHeaderFieldDecoder::Decode(field, charset);
    Check(CUtf8Text::IsValid(decoded), "decoded field is not valid UTF-8");
    Check(decoded.size() <= 4 * field.size() + 16, "decoded field longer than the bound");
    if (IsPlainAscii(field))
        Check(decoded == field, "plain ASCII field changed");
    Check(CUtf8Text::IsValid(CHeaderFieldDecoder::DeclaredCharset(field)), "declared charset is not valid UTF-8");
    return 0;
}
