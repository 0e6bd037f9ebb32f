#include "mail/HtmlToText.h"

#include "mail/MimeLibrary.h"
#include "mail/Utf8Text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// Elements whose content a reader never sees.
constexpr std::array<std::string_view, 5> kHidden{"head", "script", "style", "template", "title"};
// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 37> kBlocks{
    "address", "article", "aside",    "blockquote", "body",   "caption",  "center", "dd",     "details", "dialog",
    "div",     "dl",      "dt",       "fieldset",   "figcaption", "figure", "footer", "form", "h1",      "h2",
    "h3",      "h4",      "h5",       "h6",         "header", "hr",       "html",   "li",     "main",    "nav",
    "ol",      "p",       "pre",      "section",    "table",  "tr",       "ul"};
// Elements that part words on one line (table cells).
constexpr std::array<std::string_view, 2> kCells{"td", "th"};

template <std::size_t N>
bool IsOneOf(const xmlNode* node, const std::array<std::string_view, N>& names)
{
    if (node->name == nullptr)
        return false;
    const std::string_view name(reinterpret_cast<const char*>(node->name));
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
        std::size_t at = 0;
        while (at < text.size()) {
            if (IsBlank(text[at])) {
                m_bSpace = true;
                ++at;
                continue;
            }
            if (text.compare(at, kNoBreakSpace.size(), kNoBreakSpace) == 0) {
                m_bSpace = true;
                at += kNoBreakSpace.size();
                continue;
            }
            FlushPending();
            m_text.push_back(text[at]);
            ++at;
        }
    }
    // A block edge: what follows starts a new line.
    void AddBlockEdge() { m_nBreaks = std::max(m_nBreaks, 1); }
    // <br>: a line break of its own (two in a row leave an empty line).
    void AddLineBreak() { ++m_nBreaks; }
    // A table cell edge: words on either side stay apart.
    void AddWordEdge() { m_bSpace = true; }
    std::string Take() { return std::move(m_text); }

private:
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
    bool m_bSpace = false;
};

void Enter(const xmlNode* node, CTextCollector& text)
{
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content != nullptr)
            text.AddText(reinterpret_cast<const char*>(node->content));
        return;
    }
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (xmlStrcmp(node->name, BAD_CAST "br") == 0)
        text.AddLineBreak();
    else if (IsOneOf(node, kBlocks))
        text.AddBlockEdge();
    else if (IsOneOf(node, kCells))
        text.AddWordEdge();
}

void Leave(const xmlNode* node, CTextCollector& text)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (IsOneOf(node, kBlocks))
        text.AddBlockEdge();
    else if (IsOneOf(node, kCells))
        text.AddWordEdge();
}

bool Descends(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE && node->children != nullptr && !IsOneOf(node, kHidden);
}

// Walks the tree in document order without recursion: down to the first
// child, else on to the next sibling, else back up.
std::string VisibleText(const xmlNode* root)
{
    CTextCollector text;
    const xmlNode* node = root;
    while (node != nullptr) {
        Enter(node, text);
        if (Descends(node)) {
            node = node->children;
            continue;
        }
        Leave(node, text);
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node == nullptr || node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
                return text.Take();
            Leave(node, text);
        }
        if (node != nullptr)
            node = node->next;
    }
    return text.Take();
}

} // namespace

std::string CHtmlToText::Convert(std::string_view utf8Html)
{
    if (utf8Html.empty())
        return {};
    CMimeLibrary::EnsureReady();
    const int length = static_cast<int>(std::min<std::size_t>(utf8Html.size(), INT_MAX));
    // XML_PARSE_HUGE lifts the 10 MB limit on one text node.
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | XML_PARSE_HUGE;
    htmlDocPtr document = htmlReadMemory(utf8Html.data(), length, nullptr, "UTF-8", options);
    if (document == nullptr)
        return {};
    std::string text = VisibleText(xmlDocGetRootElement(document));
    xmlFreeDoc(document);
    if (!CUtf8Text::IsValid(text))
        text = CUtf8Text::Repaired(text);
    return text;
}
