/*
 * Generates synthetic MIME messages whose text depends only on their index and the size asked for.
 * MakeMimeSampleMailbox draws each message's size from a generator of its own and calls
 * MakeMimeSampleMessage. That function seeds a second generator from the index, picks a Shape by
 * index modulo the shape count, and draws first the envelope and then the content from that
 * generator, so any extra draw in MakeEnvelope shifts every later byte of that message. The
 * content helpers write prose, HTML or PDF-like bytes, pass them through Latin1, QuotedPrintable
 * or Base64, and Part and Multipart wrap the results. Every line end written here is a bare LF.
 */
#include "bench/MimeSampleMailbox.h"

#include "bench/SampleRandom.h"
#include "bench/SampleWords.h"

#include <algorithm>
#include <cstdint>

namespace {

// Words of German and French office mail (UTF-8, every character below
// U+0100, so that ISO-8859-1 and Windows-1252 hold them too).
constexpr const char* kAccentedWords[] = {"Größe",   "Straße",      "Änderung",     "Übersicht",  "prüfen",
                                          "Grüße",   "Bestätigung", "Lieferschein", "Bürozeiten", "café",
                                          "réunion", "déjà",        "prévu",        "équipe",     "reçu",
                                          "numéro",  "à",           "été",          "première",   "Rückfrage"};
// Japanese sentences of office mail in ISO-2022-JP, and the subject
// "週間報告" (weekly report) as an encoded word.
constexpr const char* kJapaneseLines[] = {"\x1b$B2q5D$N5D;vO?$rAw$j$^$9!#\x1b(B",
                                          "\x1b$BMh=5$NM=Dj$r3NG'$7$F$/$@$5$$!#\x1b(B",
                                          "\x1b$B@A5a=q$rE:IU$7$^$7$?!#\x1b(B"};
constexpr const char* kJapaneseSubject = "=?ISO-2022-JP?B?GyRCPTU0VkpzOXAbKEI=?=";
constexpr const char* kFooter = "Example Trading Ltd.";
// Octets before base64 of the attachment a withPdf message gets when index % 100 == 3: 1,572,864,
// a little over two million once encoded. Only indices that are also 3 modulo 6 have that shape,
// so 3 and 303 get it, while 103 (103 % 6 == 1) is an htmlOnly message.
constexpr std::size_t kLargeAttachmentOctets = 1536 * 1024;

// The enumerators' order decides which index gets which shape through index % count, and count
// must stay last since its value is the number of shapes, six: message 7 is htmlOnly.
enum class Shape { newsletter, htmlOnly, latin1Text, withPdf, windows1252, japanese, count };

// A UTF-8 text whose characters are all below U+0100 as ISO-8859-1 bytes.
std::string Latin1(const std::string& utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Converts only two-octet sequences led by 0xC2 or 0xC3 (U+0080 to U+00FF). The lead's low
        // two bits become the top bits and the next byte's low six the rest, so "ü" (C3 BC) turns
        // into 0xC0 | 0x3C = 0xFC. All other bytes, and a lead byte that ends the text, are copied
        // unchanged.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size())
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

std::string Base64(const std::string& data)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Room for the 4/3 growth, one LF per 57 input octets (one 76-character line), and slack for
    // the padding.
    out.reserve(data.size() * 4 / 3 + data.size() / 57 + 8);
    std::size_t column = 0;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t left = data.size() - i;
        std::uint32_t block = static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16;
        if (left > 1)
            block |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
        if (left > 2)
            block |= static_cast<unsigned char>(data[i + 2]);
        out += kDigits[(block >> 18) & 63];
        out += kDigits[(block >> 12) & 63];
        // Padding: a final group of two octets ends in one '=', a group of one in two, so "ab"
        // encodes to "YWI=".
        out += left > 1 ? kDigits[(block >> 6) & 63] : '=';
        out += left > 2 ? kDigits[block & 63] : '=';
        column += 4;
        // A line holds 19 groups of four characters, 76 in all, and then an LF.
        if (column == 76) {
            out += '\n';
            column = 0;
        }
    }
    // A partial last line ends in LF as well, so every non-empty result ends with exactly one LF,
    // which EncodedName drops; empty input gives an empty string.
    if (column != 0)
        out += '\n';
    return out;
}

// Quoted-printable with soft line breaks before 76 columns; line ends stay.
std::string QuotedPrintable(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t column = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Hard line ends pass through as they are and restart the column count.
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        // Printable ASCII other than '=' stays literal; everything else, including tab and every
        // byte above 0x7E, is written as =XX.
        const bool plain = c >= 0x20 && c < 0x7F && c != '=';
        const std::size_t width = plain ? 1 : 3;
        // Breaks before a character that would pass column 75, leaving room for the '=' of the
        // soft break: at column 74 an encoded byte (3 wide) gives 77 > 75, so "=\n" comes first
        // and the byte starts the next line.
        if (column + width > 75) {
            out += "=\n";
            column = 0;
        }
        if (plain) {
            out += static_cast<char>(c);
        } else {
            ((out += '=') += kHex[c >> 4]) += kHex[c & 15];
        }
        column += width;
    }
    return out;
}

// Lines of office prose, about size octets, now and then an accented word.
std::string Prose(CSampleRandom& random, std::size_t size)
{
    std::string text;
    std::string line;
    // Stops once the text plus the pending line reach size, so the result runs past size by up to
    // one word plus the closing full stop and footer; a size of 0 still yields ".", a blank line
    // and the footer.
    while (text.size() + line.size() < size) {
        // An accented word is taken when Below(9) returns 0, otherwise a word of kSampleWords.
        const std::string word = random.Below(9) == 0 ? random.Pick(kAccentedWords) : random.Pick(kSampleWords);
        // Wraps before a line would pass 72 octets; a line ends a paragraph, with a full stop and
        // a blank line, when Below(5) returns 0.
        if (line.size() + 1 + word.size() > 72) {
            text += line + (random.Below(5) == 0 ? ".\n\n" : "\n");
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line + ".\n\n" + kFooter + "\n";
}

// The same prose as an HTML page the way mailing tools write one: a style
// sheet, a layout table, paragraphs, links and entities.
std::string HtmlPage(CSampleRandom& random, std::size_t size)
{
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Update</title>\n"
                       "<style>p { margin: 0 0 1em; } td { font-family: Arial; }</style></head>\n"
                       "<body><table width=\"600\"><tr><td>\n";
    // Size is checked only between paragraphs of 40 words and one link, so the page can run a
    // whole paragraph plus the closing markup past size.
    while (html.size() < size) {
        html += "<p>";
        for (int word = 0; word < 40; ++word) {
            html += random.Below(9) == 0 ? random.Pick(kAccentedWords) : random.Pick(kSampleWords);
            // When Below(17) returns 0 the separator is a pair of entities instead of a plain
            // space, so entities appear in mid-text.
            html += random.Below(17) == 0 ? "&nbsp;&amp; " : " ";
        }
        html +=
            "<a href=\"https://shop.example/item/" + std::to_string(random.Below(100000)) + "\">more &raquo;</a></p>\n";
    }
    return html + "<p>" + kFooter + " &copy; 2023</p></td></tr></table></body></html>\n";
}

// A PDF-like attachment: a header and bytes of every value.
std::string PdfBytes(CSampleRandom& random, std::size_t size)
{
    std::string bytes = "%PDF-1.7\n";
    // The nine-octet header counts toward size; every further octet is the low byte of one Next()
    // draw.
    while (bytes.size() < size)
        bytes += static_cast<char>(random.Next() & 0xFF);
    return bytes;
}

// A UTF-8 text as B-encoded words of at most 30 octets each (never
// splitting a character), folded onto lines of their own as mailers do;
// latin1 gives the text, already Q-encoded, as one ISO-8859-1 word.
std::string EncodedName(const std::string& text, bool latin1)
{
    // The text is used as given, so it must already be Q-encoded, with =XX for non-ASCII bytes and
    // underscores for spaces.
    if (latin1)
        return "=?ISO-8859-1?Q?" + text + "?=";
    std::string words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + 30);
        // Backs the cut up while the byte at it is a UTF-8 continuation byte (10xxxxxx), so the
        // word ends just before a character's lead byte and no character is split across two
        // words.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        std::string encoded = Base64(text.substr(start, end - start));
        // Drops the LF that Base64 ends with; at most 30 octets encode to at most 40 characters,
        // within one line, so that LF is the only one.
        encoded.pop_back();
        // Later words go on continuation lines that start with a space, which folds the header
        // field.
        words += (words.empty() ? "" : "\n ") + ("=?UTF-8?B?" + encoded + "?=");
        start = end;
    }
    return words;
}

struct Envelope
{
    std::string from;
    std::string subject;
};

Envelope MakeEnvelope(Shape shape, int index, CSampleRandom& random)
{
    // Every subject ends in the message number counted from 1: message 0 ends in " (1)".
    const std::string number = " (" + std::to_string(index + 1) + ")";
    // Drawn before the switch for every shape, including htmlOnly and the Japanese case, which do
    // not use it.
    const std::string topic = random.Pick(kSampleTopics);
    switch (shape) {
    case Shape::newsletter:
        return {EncodedName("Jürgen Müller", false) + " <news@shop.example>",
                EncodedName("Angebote für Sie: " + topic + number, false)};
    case Shape::htmlOnly:
        return {"\"Shop Team\" <team@shop.example>",
                "=?ISO-8859-1?Q?" + std::string("Neuigkeiten_f=FCr_Sie") + "?=" + number};
    case Shape::latin1Text:
        return {EncodedName("Ren=E9e_Dupr=E9", true) + " <renee@example.com>", "Re: " + topic + number};
    case Shape::withPdf:
        return {SampleAddress(random.Pick(kSampleNames)), topic + number};
    case Shape::windows1252:
        return {EncodedName("Bj=F6rn_=C5kesson", true) + " <bjorn@example.com>", topic + number};
    // Reached only for Shape::japanese, since count is never passed in: MakeMimeSampleMessage
    // reduces the index modulo count, and MakeLargeMimeSampleMessage passes htmlOnly.
    default:
        return {"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>", std::string(kJapaneseSubject) + number};
    }
}

std::string Header(const Envelope& envelope, int index)
{
    std::string header;
    header += "Return-Path: <bounce-" + std::to_string(index) + "@example.com>\n";
    // The Received id 2000000 + index * 7919 differs for every index: message 2 gets 2015838.
    header += "Received: from localhost (localhost [127.0.0.1])\n\tby mail.example.com (Postfix) with ESMTP id " +
              std::to_string(2000000 + index * 7919) + "\n\tfor <owner@example.com>; Mon, 6 Mar 2023 10:20:30 +0100\n";
    header += "Message-ID: <mime." + std::to_string(index) + "@example.com>\n";
    header += "Date: Mon, 6 Mar 2023 10:20:30 +0100\n";
    header += "From: " + envelope.from + "\n";
    header += "To: " + SampleAddress("Mailbox Owner") + "\n";
    header += "Subject: " + envelope.subject + "\n";
    header += "MIME-Version: 1.0\n";
    // Ends without a blank line: the content starts with its own Content-Type lines, which
    // continue this header until Part or Multipart writes the blank line.
    return header;
}

std::string Boundary(int index, const char* kind)
{
    // Index and kind keep boundaries apart within and across messages: index 4 with "alt" gives
    // ----=_Part_alt_4_4711.
    return std::string("----=_Part_") + kind + "_" + std::to_string(index) + "_4711";
}

std::string Part(const std::string& type, const std::string& encoding, const std::string& content)
{
    return "Content-Type: " + type + "\nContent-Transfer-Encoding: " + encoding + "\n\n" + content;
}

std::string Multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts)
{
    std::string text = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\n\n" +
                       "This is a multi-part message in MIME format.\n";
    // The LF before each "--" belongs to the delimiter, so a part's content need not end in one.
    for (const auto& part : parts)
        text += "\n--" + boundary + "\n" + part;
    return text + "\n--" + boundary + "--\n";
}

std::string Content(Shape shape, int index, CSampleRandom& random, std::size_t size)
{
    switch (shape) {
    case Shape::newsletter: {
        // Split of size before encoding: the text part gets a quarter, the HTML page half, which
        // base64 grows by about 4/3, so the message lands only roughly near size.
        const std::string text = QuotedPrintable(Prose(random, size / 4));
        const std::string html = Base64(HtmlPage(random, size / 2));
        return Multipart("alternative", Boundary(index, "alt"),
                         {Part("text/plain; charset=utf-8", "quoted-printable", text),
                          Part("text/html; charset=utf-8", "base64", html)});
    }
    case Shape::htmlOnly:
        return Part("text/html; charset=\"UTF-8\"", "base64", Base64(HtmlPage(random, size * 3 / 4)));
    case Shape::latin1Text:
        return Part("text/plain; charset=iso-8859-1; format=flowed", "quoted-printable",
                    QuotedPrintable(Latin1(Prose(random, size * 3 / 4))));
    case Shape::withPdf: {
        // index % 100 == 3 picks the large attachment; otherwise the PDF gets 3/4 of size before
        // base64, which brings it back to about size.
        const std::size_t attachment = index % 100 == 3 ? kLargeAttachmentOctets : size * 3 / 4;
        return Multipart("mixed", Boundary(index, "mix"),
                         {Part("text/plain; charset=utf-8", "8bit", Prose(random, 1500)),
                          "Content-Type: application/pdf; name=\"report.pdf\"\nContent-Disposition: attachment; "
                          "filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\n" +
                              Base64(PdfBytes(random, attachment))});
    }
    case Shape::windows1252: {
        // The plain part is raw 8-bit Latin1 bytes with no transfer encoding; the HTML part is the
        // same conversion passed through QuotedPrintable.
        const std::string text = Latin1(Prose(random, size / 3)) + "Preis: 20 \x80\n";
        const std::string html = QuotedPrintable(Latin1(HtmlPage(random, size / 3)));
        return Multipart("alternative", Boundary(index, "alt"),
                         {Part("text/plain; charset=windows-1252", "8bit", text),
                          Part("text/html; charset=windows-1252", "quoted-printable", html)});
    }
    default: {
        std::string text;
        // Whole ISO-2022-JP lines are appended until size * 3 / 4 octets, so no escape sequence is
        // ever cut; a line ends a paragraph when Below(3) returns 0.
        while (text.size() < size * 3 / 4) {
            text += random.Pick(kJapaneseLines);
            text += random.Below(3) == 0 ? "\n\n" : "\n";
        }
        return Part("text/plain; charset=ISO-2022-JP", "7bit", text + kFooter + "\n");
    }
    }
}

} // namespace

std::string MakeMimeSampleMessage(int index, std::size_t size)
{
    // Seeded from the index alone, so a message's text depends on index and size only.
    CSampleRandom random(static_cast<std::uint64_t>(index) + 101);
    const auto shape = static_cast<Shape>(index % static_cast<int>(Shape::count));
    const Envelope envelope = MakeEnvelope(shape, index, random);
    const std::string header = Header(envelope, index);
    // The content gets what the header leaves of size; a header longer than size gives 0 instead
    // of wrapping around, and since the content still carries its fixed parts, very small sizes
    // come out longer than asked.
    return header + Content(shape, index, random, size > header.size() ? size - header.size() : 0);
}

std::string MakeLargeMimeSampleMessage(int index, std::size_t size)
{
    // Same seed as MakeMimeSampleMessage, so for an index whose shape is htmlOnly the envelope
    // comes out identical; the HTML budget here takes no account of the header's length.
    CSampleRandom random(static_cast<std::uint64_t>(index) + 101);
    const Envelope envelope = MakeEnvelope(Shape::htmlOnly, index, random);
    return Header(envelope, index) +
           Part("text/html; charset=\"UTF-8\"", "base64", Base64(HtmlPage(random, size * 3 / 4)));
}

std::vector<std::string> MakeMimeSampleMailbox(int count, std::size_t averageOctets)
{
    std::vector<std::string> messages;
    messages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A seed of its own, i * 31 + 7, picks the size, kept apart from the generator that writes
        // the message.
        CSampleRandom random(static_cast<std::uint64_t>(i) * 31 + 7);
        // The percentage is 80 plus Below(41), and it is multiplied before dividing so it is not
        // truncated: averageOctets 10000 with a draw of 5 gives 10000 * 85 / 100 = 8500.
        const std::size_t size = averageOctets * (80 + random.Below(41)) / 100;
        messages.push_back(MakeMimeSampleMessage(i, size));
    }
    return messages;
}
