/*
 * Checks that CMimeTextDecoder::Decode, given a top-level header and a body, returns the UTF-8
 * text a reader of the message sees. Three parameterized suites feed rows of header, body and
 * expected text through one test: charsets and transfer encodings, multipart shapes, and malformed
 * input. The remaining tests cover inputs sized to exhaust stack or memory: nesting ten thousand
 * deep, a 20 MiB line, huge charset names, and millions of bytes of empty parts or header lines.
 * The deepest and largest of them run on a thread whose stack is fixed at 8 MB. Further tests
 * require valid UTF-8 output for any bytes and the same text from four threads decoding at once.
 */
#include "mail/MimeTextDecoder.h"

#include "mail/Utf8Text.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One case: what Decode receives and the exact string it must return, compared byte for byte.
struct MessageRow
{
    // Becomes the test name through each instantiation's lambda, so it must be unique in its suite
    // and hold only letters, digits and underscores, as googletest requires.
    const char* name;
    std::string header; // the top-level header, without the blank line
    std::string body;
    std::string text; // what the reader sees
};
// Lets googletest print only the row's name in failure messages instead of dumping the
// multi-megabyte header and body strings.
void PrintTo(const MessageRow& row, std::ostream* out)
{
    *out << row.name;
}

// Stateless fixture; every row of the three suites below runs through the single TEST_P.
class MimeTextDecoding : public ::testing::TestWithParam<MessageRow>
{
};

// Builds one text/plain entity: two header lines, the CRLF CRLF that ends its header, then the
// body unchanged. No CRLF is added after the body, so callers append "\r\n" before the next
// boundary line themselves.
std::string TextPart(const std::string& charset, const std::string& encoding, const std::string& body)
{
    return "Content-Type: text/plain; charset=" + charset + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" +
           body;
}

// Shared top-level header; the quoted boundary means body delimiters are "--outer" and the closing
// "--outer--".
const std::string kMultipartMixed = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"outer\"";
// A base64 HTML part split into CRLF-ended lines. The Alternative, HtmlOnlyBase64 and threading
// tests all expect the same two lines of text from it, so changing it means changing all three
// expectations.
const std::string kHtmlBase64 = "PGh0bWw+PGhlYWQ+PHRpdGxlPlQ8L3RpdGxlPjxzdHlsZT5we2NvbG9yOnJlZH08L3N0eWxlPjwv\r\n"
                                "aGVhZD48Ym9keT48cD5CdXkmbmJzcDs8Yj5jaGVhcDwvYj4gdmlhZ3JhPC9wPjxwPm5vdyAmYW1w\r\n"
                                "OyBoZXJlPC9wPjwvYm9keT48L2h0bWw+\r\n";

// Runs work on a thread with an 8 MB stack, as the check workers have.
void OnEightMegabyteStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 8u << 20 is 8 × 1048576 = 8388608 bytes.
    pthread_attr_setstacksize(&attributes, 8u << 20);
    pthread_t thread;
    // The work is copied to the heap because the start routine receives only a void*; the thread
    // itself deletes the copy after running it.
    auto* job = new std::function<void()>(work);
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto* run = static_cast<std::function<void()>*>(argument);
                      (*run)();
                      delete run;
                      return nullptr;
                  },
                  job),
              0);
    // Joining before returning keeps the references the work captured, such as the caller's text,
    // alive while it runs, and makes its result visible to the caller afterwards.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

TEST_P(MimeTextDecoding, GivesTheTextAReaderSees)
{
    const MessageRow& row = GetParam();
    // Decode is called statically with the header and body as separate strings; the header has no
    // trailing blank line.
    EXPECT_EQ(CMimeTextDecoder::Decode(row.header, row.body), row.text);
}

// Expected strings are UTF-8 literals. Bodies like "Gr\xC3\xBC\xC3\x9F" "e" are split because a
// hex escape takes every following hex digit, so "\x9Fe" would be one escape. The NotMime and
// Undeclared rows show that without a header, text passes unchanged: valid UTF-8 is kept, and
// other high bytes are read as windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Charsets, MimeTextDecoding,
    ::testing::Values(
        MessageRow{"NotMime", "", "Hello\r\nWorld\r\n", "Hello\r\nWorld\r\n"},
        MessageRow{"Utf8Base64", "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64",
                   "R3LDvMOfZSBhdXMgS8O2bG4g4oCTIHZpYWdyYQ==\r\n", "Grüße aus Köln – viagra"},
        MessageRow{"Latin1QuotedPrintable",
                   "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable",
                   "Gewinnspiel f=FCr Sie, gro=DF und sof=\r\nort\r\n", "Gewinnspiel für Sie, groß und sofort\r\n"},
        MessageRow{"Windows1252EightBit", "Content-Type: text/plain; charset=windows-1252",
                   "\x93"
                   "Angebot\x94 f\xFCr 5 \x80",
                   "“Angebot” für 5 €"},
        MessageRow{"GreekQuotedPrintable",
                   "Content-Type: text/plain; charset=ISO-8859-7\r\nContent-Transfer-Encoding: quoted-printable",
                   "=CA=E1=EB=E7=EC=DD=F1=E1 =EA=FC=F3=EC=E5", "Καλημέρα κόσμε"},
        MessageRow{"Koi8rEightBit", "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit",
                   "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2", "Привет, мир"},
        MessageRow{"Iso2022Jp", "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit",
                   "\x1B$B$3$s$K$A$O@$3&\x1B(B", "こんにちは世界"},
        MessageRow{"ShiftJisBase64", "Content-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: base64",
                   "k/qWe4zqgsyWe5W2gsWCtw==", "日本語の本文です"},
        MessageRow{"Gb2312Base64", "Content-Type: text/plain; charset=gb2312\r\nContent-Transfer-Encoding: base64",
                   "w+K30dbQzsTV/c7E", "免费中文正文"},
        MessageRow{"Big5EightBit", "Content-Type: text/plain; charset=big5\r\nContent-Transfer-Encoding: 8bit",
                   "\xA7K\xB6O\xA4\xA4\xA4\xE5\xA4\xBA\xAE"
                   "e",
                   "免費中文內容"},
        MessageRow{"UndeclaredUtf8", "",
                   "Gr\xC3\xBC\xC3\x9F"
                   "e",
                   "Grüße"},
        MessageRow{"UndeclaredEightBitAsWindows1252", "",
                   "Gr\xFC\xDF"
                   "e",
                   "Grüße"}),
    [](const auto& info) { return std::string(info.param.name); });

// Per these rows, text parts are joined with CRLF in document order. Both sides of
// multipart/alternative are kept, and a text/plain attachment and the parts inside message/rfc822
// are included. PDF, ZIP and PNG parts and the multipart preamble add nothing, and a header with
// other fields before Content-Type still works.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MimeTextDecoding,
    ::testing::Values(
        MessageRow{"Alternative", "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"alt\"",
                   "--alt\r\n" + TextPart("utf-8", "quoted-printable", "Gr=C3=BC=C3=9Fe\r\n") + "--alt\r\n" +
                       "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                       kHtmlBase64 + "--alt--\r\n",
                   "Grüße\r\nBuy cheap viagra\r\nnow & here"},
        MessageRow{"MixedWithPdfAndZip", kMultipartMixed,
                   "This is a multi-part message in MIME format.\r\n--outer\r\n" +
                       TextPart("us-ascii", "7bit", "See the files.") + "\r\n--outer\r\n" +
                       "Content-Type: application/pdf; name=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment; filename=\"a.pdf\"\r\n\r\nJVBERi0xLjQKdmlhZ3Jh\r\n"
                       "--outer\r\nContent-Type: application/zip\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                       "UEsDBHZpYWdyYQ==\r\n--outer--\r\n",
                   "See the files."},
        MessageRow{"NestedMixedAlternativeRelated", kMultipartMixed,
                   "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
                   "--alt\r\n" +
                       TextPart("utf-8", "8bit", "plain one") +
                       "\r\n--alt\r\n"
                       "Content-Type: multipart/related; boundary=\"rel\"\r\n\r\n"
                       "--rel\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<div>html <i>two</i></div>\r\n"
                       "--rel\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0K\r\n"
                       "--rel--\r\n--alt--\r\n--outer\r\n" +
                       TextPart("utf-8", "8bit", "three") + "\r\n--outer--\r\n",
                   "plain one\r\nhtml two\r\nthree"},
        MessageRow{"AttachedMessage", kMultipartMixed,
                   "--outer\r\n" + TextPart("utf-8", "8bit", "Forwarded:") +
                       "\r\n--outer\r\n"
                       "Content-Type: message/rfc822\r\n\r\n"
                       "From: a@example.com\r\nSubject: inner\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/alternative; boundary=\"in\"\r\n\r\n"
                       "--in\r\n" +
                       TextPart("iso-8859-1", "quoted-printable", "Inneres Gr=FC=DFwort") +
                       "\r\n--in--\r\n\r\n--outer--\r\n",
                   "Forwarded:\r\nInneres Grüßwort"},
        MessageRow{"HtmlOnlyBase64", "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64",
                   kHtmlBase64, "Buy cheap viagra\r\nnow & here"},
        MessageRow{
            "TextAttachment", kMultipartMixed,
            "--outer\r\n" + TextPart("utf-8", "8bit", "Body") +
                "\r\n--outer\r\n"
                "Content-Type: text/plain; charset=utf-8; name=\"notes.txt\"\r\n"
                "Content-Disposition: attachment; filename=\"notes.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                "bm90ZXMgaW5zaWRl\r\n--outer--\r\n",
            "Body\r\nnotes inside"},
        MessageRow{"WholeHeaderGiven",
                   "From: a@example.com\r\nSubject: hi\r\nContent-Type: text/plain; charset=utf-8\r\n"
                   "Content-Transfer-Encoding: base64\r\n",
                   "aGk=", "hi"}),
    [](const auto& info) { return std::string(info.param.name); });

// Malformed input still yields text. Truncated base64 gives what it holds, and an unknown or
// missing transfer encoding leaves the body as it is. An unknown charset falls back as an
// undeclared one does, and a bad byte in a declared charset becomes U+FFFD (EF BF BD). An unclosed
// boundary keeps every part, multipart without a boundary gives nothing, NULs are dropped, and an
// empty body gives an empty string. The NulBytes body passes length 6 because the const char*
// constructor would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Malformed, MimeTextDecoding,
    ::testing::Values(MessageRow{"TruncatedBase64", "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64",
                                 "SGVsbG8gV29y", "Hello Wor"},
                      MessageRow{"UnknownEncodingTakenAsIs",
                                 "Content-Type: text/plain\r\nContent-Transfer-Encoding: base-64",
                                 "SGVsbG8=", "SGVsbG8="},
                      MessageRow{"MissingEncodingTakenAsIs", "Content-Type: text/plain", "SGVsbG8=", "SGVsbG8="},
                      MessageRow{"UnknownCharsetUtf8", "Content-Type: text/plain; charset=x-no-such",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e",
                                 "Grüße"},
                      MessageRow{"UnknownCharsetWindows1252", "Content-Type: text/plain; charset=x-no-such",
                                 "Gr\xFC\xDF"
                                 "e",
                                 "Grüße"},
                      MessageRow{"InvalidBytesInDeclaredCharset", "Content-Type: text/plain; charset=utf-8",
                                 "a\xFF"
                                 "b",
                                 "a\xEF\xBF\xBD"
                                 "b"},
                      MessageRow{"BoundaryNeverCloses", kMultipartMixed,
                                 "--outer\r\n" + TextPart("utf-8", "8bit", "first") + "\r\n--outer\r\n" +
                                     TextPart("utf-8", "8bit", "second, cut off"),
                                 "first\r\nsecond, cut off"},
                      MessageRow{"MultipartWithoutBoundary", "Content-Type: multipart/mixed",
                                 "--x\r\n" + TextPart("utf-8", "8bit", "lost"), ""},
                      MessageRow{"NulBytes", "Content-Type: text/plain", std::string("He\0llo", 6), "Hello"},
                      MessageRow{"EmptyBody", "Content-Type: text/plain", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MimeTextDecoder, NestingThousandsDeepIsBoundedAndDoesNotOverflowTheStack)
{
    // Ten thousand levels, far more than the decoder descends, per the expectations below.
    constexpr int kLevels = 10000;
    std::string body;
    // Level n opens a part with boundary bn whose Content-Type declares boundary b(n+1), so each
    // part is the container of the next.
    for (int level = 1; level < kLevels; ++level)
        body += "--b" + std::to_string(level) + "\r\nContent-Type: multipart/mixed; boundary=\"b" +
                std::to_string(level + 1) + "\"\r\n\r\n";
    // The only text in the deep chain sits inside the innermost boundary, b10000.
    body += "--b" + std::to_string(kLevels) + "\r\n" + TextPart("utf-8", "8bit", "too deep") + "\r\n";
    // A text part at the top level, before the chain, so its text must come out whatever happens
    // deeper.
    std::string shallow = "--b1\r\n" + TextPart("utf-8", "8bit", "on top") + "\r\n";
    std::string text;
    // Run on the 8 MB stack so that descent through the levels must stay within the stack a worker
    // has.
    OnEightMegabyteStack(
        [&] { text = CMimeTextDecoder::Decode("Content-Type: multipart/mixed; boundary=\"b1\"", shallow + body); });
    // Only the shallow text appears; "too deep" is dropped, so descent stops somewhere above level
    // 10000.
    EXPECT_EQ(text, "on top");

    // Attached messages nested as deep.
    std::string messages;
    // Ten thousand message/rfc822 headers, each ending in a blank line, so each one's body is the
    // next.
    for (int level = 0; level < kLevels; ++level)
        messages += "Content-Type: message/rfc822\r\n\r\n";
    messages += "Content-Type: text/plain\r\n\r\ndeep text";
    OnEightMegabyteStack([&] { text = CMimeTextDecoder::Decode("Content-Type: message/rfc822", messages); });
    // The innermost "deep text" lies beyond the bound, so nothing comes out.
    EXPECT_EQ(text, "");
}

TEST(MimeTextDecoder, TwentyMegabytesOnOneLine)
{
    // 20u << 20 = 20971520 bytes of 'a' with no line break.
    const std::string line(20u << 20, 'a');
    // Without a header the body passes through unchanged, so only the size is compared.
    EXPECT_EQ(CMimeTextDecoder::Decode("", line).size(), line.size());
    const std::string html = "<p>" + line + "</p>";
    // The tags add nothing to the text, so the size equals the line alone.
    EXPECT_EQ(CMimeTextDecoder::Decode("Content-Type: text/html", html).size(), line.size());
}

TEST(MimeTextDecoder, HostileHeadersOfAttachedMessages)
{
    // GMime copies an encoded word's charset name and an RFC 2231 charset
    // onto the stack: long ones in an attached message and in the top-level
    // Content-Type.
    const std::string longName(300u << 10, 'c');
    // The Subject and From lines carry encoded words, and Content-Type an RFC 2231 name*= value,
    // each with a 300 KiB (307200-byte) charset name, inside an attached message.
    const std::string attached = "--outer\r\nContent-Type: message/rfc822\r\n\r\nSubject: =?" + longName +
                                 "?q?x?=\r\nFrom: =?" + longName +
                                 "?b?eA==?= <a@b>\r\n"
                                 "Content-Type: text/plain; name*=" +
                                 longName + "'en'x.txt\r\n\r\ninner\r\n--outer--\r\n";
    std::string text;
    // On an 8 MB stack, copies of these names must not use it up; the inner text still comes out.
    OnEightMegabyteStack([&] { text = CMimeTextDecoder::Decode(kMultipartMixed, attached); });
    EXPECT_EQ(text, "inner");
    // An 8 MiB charset name in the top-level header, as large as the whole stack of the thread
    // that decodes it.
    const std::string header = "Content-Type: text/plain; charset=utf-8; name*=" + std::string(8u << 20, 'c') + "'en'x";
    OnEightMegabyteStack([&] { text = CMimeTextDecoder::Decode(header, "plain"); });
    EXPECT_EQ(text, "plain");
}

TEST(MimeTextDecoder, ResultIsAlwaysValidUtf8)
{
    // A lone lead byte, Latin-1 bytes in HTML declared utf-8, and an encoded word; whatever bytes
    // come in, the output must pass CUtf8Text::IsValid.
    const std::string bodies[] = {"\xFF\xFE\x00x", "\xC3", "<p>\xE9t\xE9</p>", "=?utf-8?b?/w==?="};
    // Each body goes through twice: once without a header and once as UTF-8 HTML.
    for (const std::string& body : bodies) {
        EXPECT_TRUE(CUtf8Text::IsValid(CMimeTextDecoder::Decode("", body)));
        EXPECT_TRUE(CUtf8Text::IsValid(CMimeTextDecoder::Decode("Content-Type: text/html; charset=utf-8", body)));
    }
}

TEST(MimeTextDecoder, MadeUpStructureIsParsedOnlySoFar)
{
    // Hundreds of thousands of empty parts or header lines: the text before
    // them is read, the rest is not parsed (GMime builds an object for each).
    const std::string first = "--b\r\n" + TextPart("utf-8", "8bit", "first") + "\r\n";
    std::string parts;
    // Each empty part "--b\r\n\r\n" is 7 bytes; the loop stops at 2 MiB or more, 299594 parts and
    // 2097158 bytes.
    while (parts.size() < (2u << 20))
        parts += "--b\r\n\r\n";
    // The second "first" part after the run is not in the output, so parsing stopped inside the
    // run.
    EXPECT_EQ(CMimeTextDecoder::Decode("Content-Type: multipart/mixed; boundary=b", first + parts + first), "first");
    std::string headers = "--b\r\n";
    // "X-A: b\r\n" is 8 bytes; 262144 lines reach exactly 2097152 bytes, all in the header of one
    // part.
    while (headers.size() < (2u << 20))
        headers += "X-A: b\r\n";
    // The part with the long header and its body "x" add nothing; only the text before it is
    // returned.
    EXPECT_EQ(CMimeTextDecoder::Decode("Content-Type: multipart/mixed; boundary=b", first + headers + "\r\nx\r\n"),
              "first");
    // A plain text body with as many such lines is one part, read whole.
    EXPECT_EQ(CMimeTextDecoder::Decode("Content-Type: text/plain", parts).size(), parts.size());
    // Only the Content-* fields of a long top-level header are read.
    std::string header;
    // "Received: from x\r\n" is 18 bytes, so about 116509 lines precede the Content-* fields.
    while (header.size() < (2u << 20))
        header += "Received: from x\r\n";
    // The Content-Type is folded: the charset parameter is on a continuation line that begins with
    // a space.
    header += "Content-Type: text/plain;\r\n charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable";
    // Quoted-printable =E9 read as ISO-8859-1 gives é, so the folded charset was applied.
    EXPECT_EQ(CMimeTextDecoder::Decode(header, "caf=E9"), "café");
}

TEST(MimeTextDecoder, SeveralThreadsAtOnceGiveTheSameText)
{
    const std::string header = "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"alt\"";
    // A KOI8-R plain part with an HTML alternative, so each call goes through both charset
    // conversion and HTML handling.
    const std::string body = "--alt\r\n" + TextPart("koi8-r", "8bit", "\xF0\xD2\xC9\xD7\xC5\xD4") +
                             "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
                             "base64\r\n\r\n" +
                             kHtmlBase64 + "--alt--\r\n";
    const std::string expected = "Привет\r\nBuy cheap viagra\r\nnow & here";
    std::vector<std::thread> workers;
    // One counter per worker; each thread writes only its own slot, and all are joined before the
    // vector is read.
    std::vector<int> mismatches(4, 0);
    for (int worker = 0; worker < 4; ++worker) {
        // worker is captured by value because the loop variable changes while threads still run.
        workers.emplace_back([&, worker] {
            for (int round = 0; round < 100; ++round) {
                // 4 workers × 100 rounds gives 400 concurrent decodes of the same input.
                if (CMimeTextDecoder::Decode(header, body) != expected)
                    ++mismatches[static_cast<std::size_t>(worker)];
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
