#pragma once

#include <string>
#include <string_view>

// The text a reader sees in an HTML document.
class CHtmlToText
{
public:
    // utf8Html read by libxml2's forgiving HTML parser (its events, no
    // tree, so memory follows the text) and reduced to its visible text: tags dropped; comments and the content of <head>
    // (its <title> too, which a mail reader does not show), <style>,
    // <script> and <template> dropped; entities decoded; each run of blanks
    // (no-break spaces among them) one space; block elements (p, div, br,
    // li, tr, h1-h6, table, blockquote, hr ...) as line breaks (CR LF).
    // Never fails: bytes that are not UTF-8 are read as U+FFFD, and the
    // result is well-formed UTF-8 ("" for a document without text).
    static std::string Convert(std::string_view utf8Html);
};
