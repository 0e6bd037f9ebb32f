/*
 * Checks CHeaderFieldDecoder::Decode, which turns a raw header field plus the charset declared by
 * the message's Content-Type into UTF-8 text. It also checks DeclaredCharset, which picks that
 * charset out of a Content-Type value. Table rows give the raw field, the declared charset and the
 * expected text, grouped into charsets, encoded-word shapes and malformed input. Separate tests
 * check that plain ASCII passes through byte for byte and that random bytes always give valid
 * UTF-8 of bounded size. Others check that very long or very many inputs still decode as expected.
 */
#include "mail/HeaderFieldDecoder.h"

#include "mail/Utf8Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One decoding case; raw is a std::string so it can carry embedded NUL and high bytes, and decoded
// is the expected UTF-8 result.
struct FieldRow
{
    const char* name;
    std::string raw;
    const char* declared; // the message's Content-Type charset, "" for none
    std::string decoded;
};
// Prints a row as its name only, keeping failure output short.
void PrintTo(const FieldRow& row, std::ostream* out)
{
    *out << row.name;
}

class HeaderFieldDecoding : public ::testing::TestWithParam<FieldRow>
{
};

// A raw Big5 and a raw GB2312 subject, as some mailers send them.
const std::string kBig5Raw = "\xA4\xA4\xA4\xE5\xBC\xD0\xC3"
                             "D \xA7K\xB6O";
const std::string kGb2312Raw = "\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2 \xC3\xE2\xB7\xD1";

} // namespace

TEST_P(HeaderFieldDecoding, ReadsAsAReaderSeesIt)
{
    const FieldRow& row = GetParam();
    // Each row supplies the declared charset, with an empty string meaning none.
    EXPECT_EQ(CHeaderFieldDecoder::Decode(row.raw, row.declared), row.decoded);
}

// The rows show the order of choice. An encoded word uses its own charset. Raw eight-bit text is
// read as UTF-8 when it is valid UTF-8, even if another charset is declared. Otherwise it is read
// in the declared charset, or as Windows-1252 when none is declared or the declared name is
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Charsets, HeaderFieldDecoding,
    ::testing::Values(FieldRow{"Utf8B", "=?UTF-8?B?R2V3aW5uc3BpZWwgZsO8ciBTaWU=?=", "", "Gewinnspiel für Sie"},
                      FieldRow{"Utf8Q", "=?utf-8?q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=", "", "Grüße aus Köln"},
                      FieldRow{"Latin1Q", "=?ISO-8859-1?Q?Gewinnspiel_f=FCr_Sie?=", "", "Gewinnspiel für Sie"},
                      FieldRow{"Windows1252Q", "=?windows-1252?Q?=93Angebot=94_=80_5?=", "", "“Angebot” € 5"},
                      FieldRow{"Windows1252EightBit", "Caf\xE9 \x80 5", "", "Café € 5"},
                      FieldRow{"Greek", "=?ISO-8859-7?B?yuHr5+zd8eEg6vzz7OU=?=", "", "Καλημέρα κόσμε"},
                      FieldRow{"Koi8r", "=?KOI8-R?B?8NLJ18XULCDNydI=?=", "", "Привет, мир"},
                      FieldRow{"Iso2022Jp", "=?ISO-2022-JP?B?GyRCJDMkcyRLJEEkT0AkMyYbKEI=?=", "", "こんにちは世界"},
                      FieldRow{"ShiftJis", "=?Shift_JIS?B?k/qWe4zqgsyMj5a8?=", "", "日本語の件名"},
                      FieldRow{"Gb2312", "=?GB2312?B?1tDOxLHqzOI=?=", "", "中文标题"},
                      FieldRow{"Big5", "=?Big5?B?pKSk5bzQw0Q=?=", "", "中文標題"},
                      FieldRow{"Big5RawDeclared", kBig5Raw, "big5", "中文標題 免費"},
                      FieldRow{"Gb2312RawDeclared", kGb2312Raw, "gb2312", "中文标题 免费"},
                      FieldRow{"Big5RawUndeclaredAsWindows1252",
                               "\xA4\xA4\xA4\xE5\xBC\xD0\xC3"
                               "D",
                               "", "¤¤¤å¼ÐÃD"},
                      FieldRow{"Utf8RawWinsOverTheDeclaredCharset",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e",
                               "iso-8859-1", "Grüße"},
                      FieldRow{"UnknownDeclaredCharsetFallsBack", "Caf\xE9", "x-no-such-charset", "Café"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whitespace between adjacent encoded words is dropped, so the bytes of one character split over
// two words join up again. In plain text a CRLF fold loses only the CRLF and keeps the tab after
// it. Encoding letters are case-insensitive, and a *language suffix on the charset is ignored.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HeaderFieldDecoding,
    ::testing::Values(FieldRow{"AdjacentWordsJoined", "=?utf-8?q?Gewinn?= =?utf-8?q?spiel?=", "", "Gewinnspiel"},
                      FieldRow{"WordsAmongText", "Re: =?utf-8?q?Gr=C3=BC=C3=9Fe?= from here", "",
                               "Re: Grüße from here"},
                      FieldRow{"QuotedDisplayName", "\"=?utf-8?q?J=C3=B6rg?=\" <joerg@example.com>", "",
                               "\"Jörg\" <joerg@example.com>"},
                      FieldRow{"WordInsideAWord", "Hello=?utf-8?q?W=C3=B6rld?=", "", "HelloWörld"},
                      FieldRow{"CharacterSplitOverTwoWords", "=?utf-8?q?=C3?= =?utf-8?q?=BC?=", "", "ü"},
                      FieldRow{"FoldedBetweenWords", "=?utf-8?q?a?=\r\n =?utf-8?q?b?=", "", "ab"},
                      FieldRow{"FoldedPlainText", "Hello\r\n\tWorld", "", "Hello\tWorld"},
                      FieldRow{"LowerCaseEncoding", "=?utf-8?b?w7w=?=", "", "ü"},
                      FieldRow{"LanguageTag", "=?utf-8*de?q?Gr=C3=BC=C3=9Fe?=", "", "Grüße"}),
    [](const auto& info) { return std::string(info.param.name); });

// Malformed input degrades instead of failing. Unclosed words and unknown encodings stay as raw
// text, and an unknown word charset falls back like undeclared raw text. Bytes that are invalid or
// unmapped in their charset become ?, and NUL bytes are removed.
INSTANTIATE_TEST_SUITE_P(
    Malformed, HeaderFieldDecoding,
    ::testing::Values(FieldRow{"UnclosedWordStaysRaw", "=?utf-8?q?Gr=C3=BC", "", "=?utf-8?q?Gr=C3=BC"},
                      FieldRow{"UnknownWordCharsetReadAsFallback", "=?x-no-such?q?caf=E9?=", "", "café"},
                      FieldRow{"InvalidUtf8InAWord", "=?utf-8?b?/w==?=", "", "?"},
                      FieldRow{"UndefinedWindows1252Bytes", "a\x81z", "", "a?z"},
                      FieldRow{"NulBytesDropped", std::string("Hel\0lo", 6), "", "Hello"},
                      FieldRow{"UnknownEncodingStaysRaw", "=?utf-8?x?abc?=", "", "=?utf-8?x?abc?="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderFieldDecoder, PlainAsciiComesBackByteForByte)
{
    // Fields with stray =, ?, ?= and lone CR or LF that must not be taken as encoded words or
    // folds. Each is checked with no declared charset and with big5, since pure ASCII must be left
    // as is either way.
    const std::vector<std::string> fields{"",
                                          " ",
                                          "Hello World",
                                          "  two  blanks\tand a tab  ",
                                          "a=b?c",
                                          "?= = ?",
                                          "\"Quoted\" <a@b.example>",
                                          "50% off!!! $$$",
                                          "line\rbreak\nalone",
                                          "?= ?"};
    for (const std::string& field : fields) {
        EXPECT_EQ(CHeaderFieldDecoder::Decode(field, ""), field);
        EXPECT_EQ(CHeaderFieldDecoder::Decode(field, "big5"), field);
    }
    // Random printable and control ASCII, with no "=?", NUL or fold.
    std::mt19937 random(15);
    // Values 1 to 127 leave out NUL, which Decode drops, so every generated field is pure ASCII;
    // the fixed seed makes the run repeatable.
    std::uniform_int_distribution<int> byte(1, 127);
    for (int round = 0; round < 2000; ++round) {
        std::string field;
        // Lengths cycle from 0 to 59 as round grows, e.g. round 61 gives a one-byte field.
        for (int i = round % 60; i > 0; --i)
            field.push_back(static_cast<char>(byte(random)));
        // Skips fields that could start an encoded word or hold a fold, since those may
        // legitimately change.
        if (field.find("=?") != std::string::npos || field.find("\n ") != std::string::npos ||
            field.find("\n\t") != std::string::npos)
            continue;
        ASSERT_EQ(CHeaderFieldDecoder::Decode(field, "utf-8"), field);
    }
}

TEST(HeaderFieldDecoder, AnyBytesGiveBoundedValidUtf8)
{
    std::mt19937 random(2047);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<std::string> pieces{"=?", "?=", "?q?", "?B?", "utf-8", "big5", "iso-2022-jp", "=C3", "_", " "};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string field;
        for (int i = round % 40; i > 0; --i) {
            // About half the steps (a draw below 128 out of 0 to 255) add a token from pieces, so
            // fields often hold near-encoded words; the rest add one random byte of any value, NUL
            // included.
            if (byte(random) < 128)
                field += pieces[piece(random)];
            else
                field.push_back(static_cast<char>(byte(random)));
        }
        // Alternates between gb2312 declared and none, so both ways of reading raw bytes are
        // exercised.
        const std::string decoded = CHeaderFieldDecoder::Decode(field, round % 2 == 0 ? "gb2312" : "");
        ASSERT_TRUE(CUtf8Text::IsValid(decoded)) << field;
        // The output may hold at most four bytes per input byte plus 16, e.g. a 10-byte field may
        // decode to at most 56 bytes.
        ASSERT_LE(decoded.size(), 4 * field.size() + 16) << field;
    }
}

TEST(HeaderFieldDecoder, HostileFieldsStaySane)
{
    // A would-be charset name far longer than any: not decoded, no crash.
    const std::string longName = "=?" + std::string(2'000'000, 'a') + "?q?x?= tail";
    EXPECT_EQ(CHeaderFieldDecoder::Decode(longName, ""), longName);
    // Thousands of distinct made-up charset names: each read as unknown.
    for (int i = 0; i < 3000; ++i) {
        const std::string field = "=?x-made-up-" + std::to_string(i) + "?q?caf=E9?=";
        // Every unknown name falls back to the same reading of =E9 as é, as in the
        // UnknownWordCharsetReadAsFallback row.
        ASSERT_EQ(CHeaderFieldDecoder::Decode(field, ""), "café");
    }
    // A long run of encoded words, joined into one text.
    std::string many;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        many += "=?utf-8?q?=C3=BC?= ";
        expected += "ü";
    }
    // Blanks between the 20000 words are dropped, but the blank after the last word is plain text
    // and kept, hence the single trailing blank.
    EXPECT_EQ(CHeaderFieldDecoder::Decode(many, ""), expected + " ");
}

TEST(HeaderFieldDecoder, DeclaredCharsetOfAContentType)
{
    // The parameter name matches without regard to case, quotes around the value are removed, and
    // the value keeps its case. The charset may follow other parameters. No charset parameter, or
    // unparsable text, gives an empty string.
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("text/plain; charset=\"ISO-8859-1\""), "ISO-8859-1");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("text/plain; charset=utf-8; format=flowed"), "utf-8");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("TEXT/HTML; CHARSET=Big5"), "Big5");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("text/plain; format=flowed; charset=koi8-r"), "koi8-r");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("multipart/alternative; boundary=\"b1\""), "");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("text/plain"), "");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset(""), "");
    EXPECT_EQ(CHeaderFieldDecoder::DeclaredCharset("garbage;;; ==="), "");
}
