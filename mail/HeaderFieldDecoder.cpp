#include "mail/HeaderFieldDecoder.h"

#include "mail/CharsetNames.h"
#include "mail/MimeLibrary.h"
#include "mail/Utf8Text.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <vector>

namespace {

// A charset name GMime and iconv do not know: an encoded word that names a
// charset that may not pass is decoded as one in an unknown charset.
constexpr std::string_view kUnknownCharset = "unknown-8bit";
// The fallback for 8-bit text in no known charset; it maps nearly every byte.
constexpr const char* kFallbackCharset = "CP1252";
// How much of a Content-Type value is read for its charset: real ones are
// far shorter, and GMime copies parts of parameter values onto the stack.
constexpr std::size_t kMaxContentTypeLength = 4096;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// raw without NUL bytes and without the line breaks of folding.
std::string Unfolded(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\0')
            continue;
        if (c == '\r' && i + 2 < raw.size() && raw[i + 1] == '\n' && IsBlank(raw[i + 2])) {
            ++i;
            continue;
        }
        if (c == '\n' && i + 1 < raw.size() && IsBlank(raw[i + 1]))
            continue;
        text.push_back(c);
    }
    return text;
}

bool NeedsDecoding(std::string_view text)
{
    if (text.find("=?") != std::string_view::npos)
        return true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

bool IsEncodingLetter(char c)
{
    return c == 'B' || c == 'b' || c == 'Q' || c == 'q';
}

// Makes text safe to give GMime and returns where it is to be cut in pieces
// decoded one by one. GMime copies the charset name of a would-be encoded
// word ("=?" up to the next "?") onto the stack and keeps every name it
// meets: text is cut between "=" and "?" where that stretch is longer than
// any charset name, and a name that may not pass is replaced by one that
// stands for an unknown charset.
std::vector<std::size_t> Screen(std::string& text)
{
    std::vector<std::size_t> cuts;
    for (std::size_t start = text.find("=?"); start != std::string::npos; start = text.find("=?", start + 2)) {
        const std::size_t from = start + 2;
        const std::size_t mark = text.find('?', from);
        if (mark == std::string::npos)
            break;
        if (mark - from > CCharsetNames::kMaxNameLength) {
            cuts.push_back(start + 1);
            continue;
        }
        if (mark + 2 >= text.size() || !IsEncodingLetter(text[mark + 1]) || text[mark + 2] != '?')
            continue;
        const std::string_view region(text.data() + from, mark - from);
        const std::string_view name = region.substr(0, region.find('*'));
        if (!name.empty() && !CCharsetNames::MayPass(name))
            text.replace(from, mark - from, kUnknownCharset);
    }
    return cuts;
}

std::string DecodeWithGMime(const std::string& text, GMimeParserOptions* options)
{
    char* decoded = g_mime_utils_header_decode_text(options, text.c_str());
    std::string result = decoded != nullptr ? decoded : "";
    g_free(decoded);
    return result;
}

// Parser options whose fallback list reads 8-bit text as UTF-8, then in the
// declared charset, then in Windows-1252.
GMimeParserOptions* NewOptions(std::string_view declaredCharset)
{
    GMimeParserOptions* options = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    const std::string declared(declaredCharset);
    std::vector<const char*> charsets{"UTF-8"};
    if (CCharsetNames::MayPass(declared))
        charsets.push_back(declared.c_str());
    charsets.push_back(kFallbackCharset);
    charsets.push_back(nullptr);
    g_mime_parser_options_set_fallback_charsets(options, charsets.data());
    return options;
}

} // namespace

std::string CHeaderFieldDecoder::Decode(std::string_view raw, std::string_view declaredCharset)
{
    std::string text = Unfolded(raw);
    if (!NeedsDecoding(text))
        return text;
    CMimeLibrary::EnsureReady();
    const std::vector<std::size_t> cuts = Screen(text);
    GMimeParserOptions* options = NewOptions(declaredCharset);
    std::string decoded;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t pieceEnd = i < cuts.size() ? cuts[i] : text.size();
        decoded += DecodeWithGMime(text.substr(pieceStart, pieceEnd - pieceStart), options);
        pieceStart = pieceEnd;
    }
    g_mime_parser_options_free(options);
    std::string shown = CUtf8Text::Repaired(decoded);
    CUtf8Text::CutTo(shown, 4 * raw.size() + 16);
    return shown;
}

std::string CHeaderFieldDecoder::DeclaredCharset(std::string_view contentTypeValue)
{
    if (contentTypeValue.empty())
        return {};
    CMimeLibrary::EnsureReady();
    const std::string value(contentTypeValue.substr(0, std::min(contentTypeValue.find('\0'), kMaxContentTypeLength)));
    GMimeContentType* type = g_mime_content_type_parse(nullptr, value.c_str());
    if (type == nullptr)
        return {};
    const char* charset = g_mime_content_type_get_parameter(type, "charset");
    std::string result = charset != nullptr ? charset : "";
    g_object_unref(type);
    return result;
}
