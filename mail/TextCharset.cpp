#include "mail/TextCharset.h"

#include "mail/CharsetNames.h"
#include "mail/MimeLibrary.h"
#include "mail/Utf8Text.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr const char* kFallbackCharset = "CP1252";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// How a text part's declared charset is read.
enum class EReading {
    Utf8,     // declared UTF-8: read as such, bad bytes U+FFFD
    Guessed,  // none, us-ascii or unknown: UTF-8 if valid, else Windows-1252
    Converted // a charset iconv knows
};

// The iconv name of a declared charset, "" when it may not pass or GMime
// knows no better name.
std::string IconvName(std::string_view charset)
{
    if (!CCharsetNames::MayPass(charset))
        return {};
    CMimeLibrary::EnsureReady();
    const char* name = g_mime_charset_iconv_name(std::string(charset).c_str());
    return name != nullptr ? name : "";
}

EReading ReadingOf(const std::string& iconvName)
{
    if (iconvName.empty() || g_ascii_strcasecmp(iconvName.c_str(), "US-ASCII") == 0 ||
        g_ascii_strcasecmp(iconvName.c_str(), "ASCII") == 0)
        return EReading::Guessed;
    if (g_ascii_strcasecmp(iconvName.c_str(), "UTF-8") == 0 || g_ascii_strcasecmp(iconvName.c_str(), "UTF8") == 0)
        return EReading::Utf8;
    return EReading::Converted;
}

// bytes through converter; a byte that cannot be read becomes U+FFFD.
std::string Convert(iconv_t converter, std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    std::array<char, 16384> buffer{};
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool flushed = false;
    while (!flushed) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        // With the input used up, one more call writes what a stateful
        // charset still holds.
        const bool finishing = inLeft == 0;
        const std::size_t result = finishing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                             : iconv(converter, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        text.append(buffer.data(), buffer.size() - outLeft);
        if (result != static_cast<std::size_t>(-1)) {
            flushed = finishing;
            continue;
        }
        if (error == E2BIG)
            continue;
        if (finishing)
            break;
        // An invalid byte, or an incomplete sequence at the end.
        text += kReplacement;
        if (error == EINVAL) {
            inLeft = 0;
            continue;
        }
        ++in;
        --inLeft;
    }
    return text;
}

// text as valid UTF-8 without NUL characters, at most four bytes for each
// byte it was read from (and 16 more), whatever a charset maps one byte to.
std::string Finished(std::string text, std::size_t readBytes)
{
    if (!CUtf8Text::IsValid(text))
        text = CUtf8Text::Repaired(text);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    CUtf8Text::CutTo(text, 4 * readBytes + 16);
    return text;
}

} // namespace

std::string CTextCharset::ToUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string iconvName = IconvName(charset);
    const EReading reading = ReadingOf(iconvName);
    iconv_t converter = reading == EReading::Converted ? iconv_open("UTF-8", iconvName.c_str()) : kNoConverter;
    if (converter == kNoConverter) {
        if (reading == EReading::Utf8 || CUtf8Text::IsValid(bytes))
            return Finished(std::string(bytes), bytes.size());
        converter = iconv_open("UTF-8", kFallbackCharset);
        if (converter == kNoConverter)
            return Finished(std::string(bytes), bytes.size());
    }
    std::string text = Convert(converter, bytes);
    iconv_close(converter);
    return Finished(std::move(text), bytes.size());
}
