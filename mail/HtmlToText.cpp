#include "mail/HtmlToText.h"

#include "mail/MimeLibrary.h"
#include "mail/Utf8Text.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
// How much of the document the parser is given at a time.
constexpr std::size_t kChunkBytes = 1u << 20;

// Elements whose content a reader never sees.
constexpr std::array<std::string_view, 5> kHidden{"head", "script", "style", "template", "title"};
// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 37> kBlocks{
    "address", "article", "aside", "blockquote", "body",       "caption", "center", "dd",   "details", "dialog",
    "div",     "dl",      "dt",    "fieldset",   "figcaption", "figure",  "footer", "form", "h1",      "h2",
    "h3",      "h4",      "h5",    "h6",         "header",     "hr",      "html",   "li",   "main",    "nav",
    "ol",      "p",       "pre",   "section",    "table",      "tr",      "ul"};
// Elements that part words on one line (table cells).
constexpr std::array<std::string_view, 2> kCells{"td", "th"};

bool IsOneOf(std::string_view name, const auto& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Collects the visible text: blanks and line breaks are held back until
// the next visible character, so that none leads or trails and runs of them
// become one.
class CTextCollector
{
public:
    void AddText(std::string_view text)
    {
        if (m_nHidden > 0)
            return;
        std::size_t at = 0;
        while (at < text.size()) {
            if (IsBlank(text[at])) {
                m_bSpace = true;
                ++at;
                continue;
            }
            if (text.substr(at, kNoBreakSpace.size()) == kNoBreakSpace) {
                m_bSpace = true;
                at += kNoBreakSpace.size();
                continue;
            }
            // The visible bytes up to the next blank or possible no-break
            // space go in at once.
            std::size_t end = at + 1;
            while (end < text.size() && !IsBlank(text[end]) && text[end] != kNoBreakSpace[0])
                ++end;
            FlushPending();
            m_text.append(text.substr(at, end - at));
            at = end;
        }
    }
    void Open(std::string_view name)
    {
        if (IsOneOf(name, kHidden))
            ++m_nHidden;
        else if (name == "br")
            ++m_nBreaks; // a line break of its own: two in a row leave an empty line
        else
            MarkEdge(name);
    }
    void Close(std::string_view name)
    {
        if (IsOneOf(name, kHidden))
            m_nHidden = m_nHidden > 0 ? m_nHidden - 1 : 0;
        else
            MarkEdge(name);
    }
    std::string Take() { return std::move(m_text); }

private:
    // A block edge starts a new line; a table cell edge keeps words apart.
    void MarkEdge(std::string_view name)
    {
        if (IsOneOf(name, kBlocks))
            m_nBreaks = std::max(m_nBreaks, 1);
        else if (IsOneOf(name, kCells))
            m_bSpace = true;
    }
    void FlushPending()
    {
        if (!m_text.empty()) {
            for (int i = 0; i < m_nBreaks; ++i)
                m_text += kLineBreak;
            if (m_nBreaks == 0 && m_bSpace)
                m_text.push_back(' ');
        }
        m_nBreaks = 0;
        m_bSpace = false;
    }

    std::string m_text;
    int m_nBreaks = 0;
    int m_nHidden = 0; // open elements whose content is not seen
    bool m_bSpace = false;
};

CTextCollector& CollectorOf(void* context)
{
    return *static_cast<CTextCollector*>(context);
}

std::string_view NameOf(const xmlChar* name)
{
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

void OnStartElement(void* context, const xmlChar* name, const xmlChar** /*attributes*/)
{
    CollectorOf(context).Open(NameOf(name));
}

void OnEndElement(void* context, const xmlChar* name)
{
    CollectorOf(context).Close(NameOf(name));
}

void OnCharacters(void* context, const xmlChar* text, int length)
{
    CollectorOf(context).AddText(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

// The parser's events, not a tree: the text is collected as the parser goes,
// so memory follows the text and not the number of elements. Comments have
// no handler and are passed over; script and style content comes as
// characters inside hidden elements.
htmlSAXHandler TextEvents()
{
    htmlSAXHandler events{};
    events.startElement = OnStartElement;
    events.endElement = OnEndElement;
    events.characters = OnCharacters;
    events.ignorableWhitespace = OnCharacters;
    return events;
}

} // namespace

std::string CHtmlToText::Convert(std::string_view utf8Html)
{
    if (utf8Html.empty())
        return {};
    CMimeLibrary::EnsureReady();
    CTextCollector text;
    htmlSAXHandler events = TextEvents();
    htmlParserCtxtPtr parser = htmlCreatePushParserCtxt(&events, &text, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (parser == nullptr)
        return {};
    // The text is UTF-8 whatever a <meta> says; XML_PARSE_HUGE lifts the
    // 10 MB limit on one run of text.
    htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                   HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
    std::size_t at = 0;
    while (at < utf8Html.size()) {
        const std::size_t chunk = std::min(utf8Html.size() - at, kChunkBytes);
        htmlParseChunk(parser, utf8Html.data() + at, static_cast<int>(chunk), 0);
        at += chunk;
    }
    htmlParseChunk(parser, nullptr, 0, 1);
    htmlFreeParserCtxt(parser);
    std::string result = text.Take();
    if (!CUtf8Text::IsValid(result))
        result = CUtf8Text::Repaired(result);
    return result;
}
