/*
 * Runs two parameterized suites that judge whole prize-style messages through EvaluateMessage and
 * compare the verdict's delete flag and reason with the expected ones. In the first suite,
 * MakeRows builds a table of condition or list × operator × view. For each row, the test either
 * builds a one-condition rule with RuleFor or writes a one-line list file. It then evaluates the
 * message with caching on and off, once as a whole message and once as a header with a counting
 * body source. In the second suite, each row pairs a message in a real-world encoding shape with a
 * rule value typed as the reader sees it.
 */
#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "mail/MailHeader.h"
#include "tests/storage/StorageFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Judging real mail on both views of each text: every rule condition and
// every list reads the raw text and the decoded one, and holds when it
// holds on either ("Is not" and "Does not contain" when the value is found
// on neither). Each row is judged with the whole message fetched and with
// the header alone plus the body read when needed, with caching on and off.

namespace {

// The test's account and the throwaway account inside RuleFor share this id, and GetListPath uses
// it, so list files land where this account loads them.
constexpr std::uint32_t kAccountId = 7;
const CDateTime kToday = CDateTime::FromParts(2024, 3, 15);

// A prize mail as it comes: encoded sender, recipient and subject, and a
// quoted-printable UTF-8 body. The reader sees "Jürgen Gewinner
// <juergen@lotto.example>", "Müller <mueller@example.org>", "Ihr
// Gewinnspiel für heute" and "Sie haben gewonnen!" above "Grüße".
const std::string kBody = "Sie haben gewonnen!\r\nGr=C3=BC=C3=9Fe\r\n";
const std::string kFrom = "From: =?UTF-8?Q?J=C3=BCrgen_Gewinner?= <juergen@lotto.example>\r\n";
// The recipient carries no header name, so the same text can follow "To: " or "Cc: ".
const std::string kRecipient = "=?ISO-8859-1?Q?M=FCller?= <mueller@example.org>\r\n";
const std::string kRest = "Subject: Ihr =?UTF-8?Q?Gewinnspiel_f=C3=BCr_heute?=\r\n"
                          "Date: Thu, 14 Mar 2024 09:30:00 +0100\r\n"
                          "MIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=UTF-8\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n";
// kRest ends in "\r\n", so adding one more "\r\n" makes the blank line that MakeHeader and BodyOf
// split on.
const std::string kToMessage = kFrom + "To: " + kRecipient + kRest + "\r\n" + kBody;
// The same recipient in Cc, with no To at all.
const std::string kCcMessage = kFrom + "Cc: " + kRecipient + kRest + "\r\n" + kBody;

// The first five are rule conditions and the last four are lists. cc and black have no entries of
// their own in kValues; Value maps them to to and white.
enum class Field { from, to, cc, subject, body, filterSubject, filterBody, white, black };
enum class View { rawOnly, decodedOnly, both, neither };
// This order fixes the order of the generated rows and of their name suffixes.
constexpr View kViews[] = {View::rawOnly, View::decodedOnly, View::both, View::neither};

// Per field, a value (Wildcards) or list entry found in the raw text only,
// in the decoded text only, in both, and in neither.
const std::map<Field, std::map<View, std::string>> kValues = {
    {Field::from,
     {{View::rawOnly, "=?UTF-8?Q?J=C3=BCrgen*"},
      {View::decodedOnly, "Jürgen *"},
      {View::both, "*<juergen@lotto.example>"},
      {View::neither, "*Lotterie*"}}},
    {Field::to,
     {{View::rawOnly, "*M=FCller*"},
      {View::decodedOnly, "Müller *"},
      {View::both, "*<mueller@example.org>"},
      {View::neither, "*Maier*"}}},
    {Field::subject,
     {{View::rawOnly, "*=C3=BCr_heute?="},
      {View::decodedOnly, "*für heute"},
      {View::both, "Ihr *"},
      {View::neither, "*Lotto*"}}},
    {Field::body,
     {{View::rawOnly, "Gr=C3=BC=C3=9Fe"},
      {View::decodedOnly, "Grüße"},
      {View::both, "*haben gewonnen*"},
      {View::neither, "*Lotto*"}}},
    {Field::filterSubject,
     {{View::rawOnly, "?q?gewinnspiel_"},
      {View::decodedOnly, "für heute"},
      {View::both, "gewinnspiel"},
      {View::neither, "lotto"}}},
    {Field::filterBody,
     {{View::rawOnly, "=c3=9fe"},
      {View::decodedOnly, "grüße"},
      {View::both, "haben gewonnen"},
      {View::neither, "lotto"}}},
    {Field::white,
     {{View::rawOnly, "=c3=bcrgen"},
      {View::decodedOnly, "jürgen"},
      {View::both, "juergen@lotto"},
      {View::neither, "lotterie"}}},
};

// Whether a condition holds, by operator and view: the either-view rule.
const std::map<int, std::map<View, bool>> kHolds = {
    {OP_CONTAINS, {{View::rawOnly, true}, {View::decodedOnly, true}, {View::both, true}, {View::neither, false}}},
    {OP_IS, {{View::rawOnly, true}, {View::decodedOnly, true}, {View::both, true}, {View::neither, false}}},
    {OP_NOTCONTAINS, {{View::rawOnly, false}, {View::decodedOnly, false}, {View::both, false}, {View::neither, true}}},
    {OP_ISNOT, {{View::rawOnly, false}, {View::decodedOnly, false}, {View::both, false}, {View::neither, true}}},
};

// One table row; name doubles as the gtest test name, so it must stay unique and made of letters.
struct JudgeRow
{
    std::string name;
    Field field;
    int op; // for the rule conditions
    View view;
};

// Lets gtest print a row by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const JudgeRow& c)
{
    return os << c.name;
}

// The default branch yields "Neither", which is View::neither, the only enumerator not listed.
std::string ViewName(View view)
{
    switch (view) {
    case View::rawOnly:
        return "RawOnly";
    case View::decodedOnly:
        return "DecodedOnly";
    case View::both:
        return "Both";
    default:
        return "Neither";
    }
}

// Builds 5 conditions × 4 operators × 4 views = 80 rule rows, then 4 lists × 4 views = 16 list
// rows, 96 in all, named like "FromIsRawOnly" or "WhiteListNeither".
std::vector<JudgeRow> MakeRows()
{
    const std::pair<Field, const char*> conditions[] = {{Field::from, "From"},
                                                        {Field::to, "To"},
                                                        {Field::cc, "CcByTheCcFlag"},
                                                        {Field::subject, "Subject"},
                                                        {Field::body, "Body"}};
    const std::pair<int, const char*> operators[] = {
        {OP_IS, "Is"}, {OP_ISNOT, "IsNot"}, {OP_CONTAINS, "Contains"}, {OP_NOTCONTAINS, "DoesNotContain"}};
    const std::pair<Field, const char*> lists[] = {{Field::filterSubject, "KeywordListOnSubject"},
                                                   {Field::filterBody, "KeywordListOnBody"},
                                                   {Field::white, "WhiteList"},
                                                   {Field::black, "BlackList"}};
    std::vector<JudgeRow> rows;
    for (const auto& [field, fieldName] : conditions) {
        for (const auto& [op, opName] : operators) {
            for (const View view : kViews)
                rows.push_back({std::string(fieldName) + opName + ViewName(view), field, op, view});
        }
    }
    // Lists have no operator, so their rows carry OP_CONTAINS only to fill the field.
    for (const auto& [field, listName] : lists) {
        for (const View view : kViews)
            rows.push_back({std::string(listName) + ViewName(view), field, OP_CONTAINS, view});
    }
    return rows;
}

std::string Value(const JudgeRow& row)
{
    // kValues has no entries for cc or black, and at() would throw for them. For example, a
    // BlackListBoth row reads the white entry "juergen@lotto".
    const Field field = row.field == Field::cc ? Field::to : row.field == Field::black ? Field::white : row.field;
    return kValues.at(field).at(row.view);
}

// Each call makes a fresh rule on a new account and sets exactly one condition in Wildcards mode.
// The title "Prize" is what the test expects as the reason. Any field other than from, to, cc or
// subject lands in the body condition.
std::unique_ptr<CMessageRule> RuleFor(const JudgeRow& row)
{
    auto account = CAccount::CreateNew(kAccountId);
    auto rule = CMessageRule::CreateNew(*account);
    CRecordText::StoreZeroFilled(rule->m_szTitle, "Prize");
    const std::uint32_t flags = COND_ENABLED | COND_WILDCARDS;
    const auto op = static_cast<std::uint8_t>(row.op);
    const std::string value = Value(row);
    switch (row.field) {
    case Field::from:
        rule->m_nFromOp = op;
        rule->m_dwFromFlags = flags;
        CRecordText::StoreZeroFilled(rule->m_szFrom, value.c_str());
        break;
    case Field::to:
    case Field::cc:
        rule->m_nToOp = op;
        // Cc rows use the To condition with COND_CC added and are judged on kCcMessage, which has
        // no To header.
        rule->m_dwToFlags = row.field == Field::cc ? flags | COND_CC : flags;
        CRecordText::StoreZeroFilled(rule->m_szTo, value.c_str());
        break;
    case Field::subject:
        rule->m_nSubjectOp = op;
        rule->m_dwSubjectFlags = flags;
        CRecordText::StoreZeroFilled(rule->m_szSubject, value.c_str());
        break;
    default:
        rule->m_nBodyOp = op;
        rule->m_dwBodyFlags = flags;
        CRecordText::StoreZeroFilled(rule->m_szBody, value.c_str());
        break;
    }
    return rule;
}

bool IsRuleCondition(Field field)
{
    return field == Field::from || field == Field::to || field == Field::cc || field == Field::subject ||
           field == Field::body;
}

// Fields whose judging may need the body. Both keyword rows write the same filter list file, so
// both count here.
bool ReadsBody(Field field)
{
    return field == Field::body || field == Field::filterSubject || field == Field::filterBody;
}

// The message as a check holds it: the whole message fetched, or the header
// alone (as TOP gives it) with the body read when judging needs it.
std::unique_ptr<CMailHeader> MakeHeader(const std::string& message, bool whole)
{
    // Every message in this file has a blank line. Adding 4 keeps the "\r\n\r\n" at the end of the
    // header text.
    const std::size_t blank = message.find("\r\n\r\n");
    CMessageText headerText;
    headerText.SetText(message.substr(0, blank + 4));
    auto header = std::make_unique<CMailHeader>(0, static_cast<std::uint32_t>(message.size()), headerText);
    // With whole false, m_text again holds only the header, so any body must come through the body
    // source.
    header->m_text.SetText(whole ? message : message.substr(0, blank + 4));
    return header;
}

// The text after the blank line: what the counting source in the test hands out.
std::string BodyOf(const std::string& message)
{
    return message.substr(message.find("\r\n\r\n") + 4);
}

// WriteBytes and GetListPath come from StorageFixture. Each list written here holds a single entry
// line ending in CRLF.
class DecodedJudgement : public StorageFixture, public ::testing::WithParamInterface<JudgeRow>
{
protected:
    void WriteList(char kind, const std::string& entry) { WriteBytes(GetListPath(kind, kAccountId), entry + "\r\n"); }
};

} // namespace

TEST_P(DecodedJudgement, EitherViewDecides)
{
    const JudgeRow& row = GetParam();
    auto account = CAccount::CreateNew(kAccountId);
    account->m_dwOptions = ACCOUNT_USE_RULES;
    CRuleList rules;
    bool selected = false;
    std::string reason;
    // Rule rows expect the verdict kHolds gives for the operator and view, with the rule's title
    // as the reason.
    if (IsRuleCondition(row.field)) {
        rules.push_back(RuleFor(row));
        selected = kHolds.at(row.op).at(row.view);
        reason = "Prize";
    } else if (row.field == Field::white) {
        // The black list holds the sender; the white list keeps him if it
        // holds him too.
        WriteList(kWhiteList, Value(row));
        // "juergen@lotto" is the sender's both-view value, so the black list alone would select
        // the message. It is kept whenever the white entry is found on some view, and deleted only
        // in the Neither rows.
        WriteList(kBlackList, "juergen@lotto");
        account->m_dwOptions |= ACCOUNT_USE_WHITELIST | ACCOUNT_USE_BLACKLIST;
        selected = row.view == View::neither;
        reason = kReasonBlackListed;
    } else if (row.field == Field::black) {
        WriteList(kBlackList, Value(row));
        account->m_dwOptions |= ACCOUNT_USE_BLACKLIST;
        // A black entry selects as soon as either view holds it.
        selected = row.view != View::neither;
        reason = kReasonBlackListed;
    } else {
        WriteList(kFilterList, Value(row));
        account->m_dwOptions |= ACCOUNT_USE_FILTERLIST;
        selected = row.view != View::neither;
        reason = kReasonFilteredList;
    }
    // A message that is kept must come back with an empty reason.
    if (!selected)
        reason.clear();
    // Cc rows need the message whose recipient appears only in Cc.
    const std::string message = row.field == Field::cc ? kCcMessage : kToMessage;

    // One context serves both shapes of the message, so with caching on the header-only evaluation
    // runs after the whole-message one on the same context.
    for (const bool caching : {true, false}) {
        CFilterContext context(*account, kToday);
        context.LoadLists();
        context.SetRules(rules);
        context.SetCaching(caching);
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(std::string(caching ? "caching" : "not caching") + (whole ? ", whole message" : ", header"));
            const auto header = MakeHeader(message, whole);
            int reads = 0;
            // Counts body reads; it is passed only in the header-only case, and the whole-message
            // case passes an empty CBodySource.
            const CBodySource source = [&reads, &message] {
                ++reads;
                return BodyOf(message);
            };
            const CMessageVerdict verdict = EvaluateMessage(context, *header, whole ? CBodySource() : source);
            EXPECT_EQ(verdict.m_bDelete, selected);
            EXPECT_EQ(verdict.m_strReason, reason);
            // EXPECT_LE lets a verdict reached without the body read it zero times. Non-body
            // fields must never read it.
            EXPECT_LE(reads, ReadsBody(row.field) ? 1 : 0);
        }
    }
}

// Each test is named after its row, so a failure points straight to the field, operator and view.
INSTANTIATE_TEST_SUITE_P(Table, DecodedJudgement, ::testing::ValuesIn(MakeRows()),
                         [](const ::testing::TestParamInfo<JudgeRow>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Rules typed as a reader sees the mail, on messages in the shapes real mail
// has; the raw text never holds these values.

namespace {

// One message, a single condition on from, subject or body with its own mode and value, and the
// expected verdict.
struct ShapeRow
{
    const char* name;
    std::string message;
    Field field; // from, subject or body
    int op;
    std::uint32_t flags;
    std::string value;
    bool selected;
};

std::ostream& operator<<(std::ostream& os, const ShapeRow& c)
{
    return os << c.name;
}

const std::string kHtmlOnly = "From: shop@example.com\r\nSubject: offer\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                              "PGh0bWw+PGhlYWQ+PHN0eWxlPnB7Y29sb3I6cmVkfTwvc3R5bGU+PC9oZWFkPjxib2R5PjxwPkJ1eSBj\r\n"
                              "aGVhcCA8Yj5WaWFncmE8L2I+IG5vdzwvcD48L2JvZHk+PC9odG1sPg==\r\n";
// The rows on this message expect "GRÜSSE AUS" not to match while "GRÜßE AUS MÜNCHEN" does, so the
// fold maps case but does not expand ß to "ss".
const std::string kLatin1 =
    "From: =?ISO-8859-1?Q?J=F6rg?= <joerg@example.de>\r\nSubject: Hallo\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
    "Gr=FC=DFe aus M=FCnchen\r\n";
// The plain and HTML parts both carry the word. AlternativeParts expects a regex anchored at both
// ends to match.
const std::string kAlternative = "From: news@example.com\r\nSubject: news\r\nMIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
                                 "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nGewinnspiel\r\n"
                                 "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Gewinn&shy;spiel</p>\r\n"
                                 "--b1--\r\n";
// The subject is B-encoded; the Gb2312 rows expect its decoded form to equal the typed value and
// to count as exactly two characters.
const std::string kChinese = "From: a@example.cn\r\nSubject: =?GB2312?B?1tDOxA==?=\r\n\r\nhello\r\n";
const std::string kGreek = "From: b@example.gr\r\nSubject: =?UTF-8?B?zp/OlM6MzqM=?=\r\n\r\nhello\r\n";

constexpr std::uint32_t kNormal = COND_ENABLED | COND_NORMAL;
constexpr std::uint32_t kRegex = COND_ENABLED | COND_REGEX;

class DecodedJudgementShapes : public ::testing::TestWithParam<ShapeRow>
{
};

} // namespace

TEST_P(DecodedJudgementShapes, TypedAsRead)
{
    const ShapeRow& c = GetParam();
    // RuleFor is reused only for its rule setup; view both just gives Value a valid key before the
    // fields are overwritten below.
    const JudgeRow row{c.name, c.field, c.op, View::both};
    auto rule = RuleFor(row);
    // RuleFor sets Wildcards; these rows say their own mode.
    rule->m_dwFromFlags = c.field == Field::from ? c.flags : 0;
    rule->m_dwSubjectFlags = c.field == Field::subject ? c.flags : 0;
    rule->m_dwBodyFlags = c.field == Field::body ? c.flags : 0;
    CRecordText::StoreZeroFilled(rule->m_szFrom, c.field == Field::from ? c.value.c_str() : "");
    CRecordText::StoreZeroFilled(rule->m_szSubject, c.field == Field::subject ? c.value.c_str() : "");
    CRecordText::StoreZeroFilled(rule->m_szBody, c.field == Field::body ? c.value.c_str() : "");
    CRuleList rules;
    rules.push_back(std::move(rule));
    auto account = CAccount::CreateNew(kAccountId);
    account->m_dwOptions = ACCOUNT_USE_RULES;
    // No lists are loaded and caching stays at the context's default; a new context is made for
    // each shape.
    for (const bool whole : {true, false}) {
        CFilterContext context(*account, kToday);
        context.SetRules(rules);
        const auto header = MakeHeader(c.message, whole);
        const std::string body = BodyOf(c.message);
        const CMessageVerdict verdict =
            EvaluateMessage(context, *header, whole ? CBodySource() : CBodySource([&body] { return body; }));
        EXPECT_EQ(verdict.m_bDelete, c.selected) << (whole ? "whole message" : "header and body source");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DecodedJudgementShapes,
    ::testing::Values(
        ShapeRow{"HtmlOnlyBase64Body", kHtmlOnly, Field::body, OP_CONTAINS, kNormal, "cheap viagra now", true},
        ShapeRow{"HtmlOnlyBase64BodyNegated", kHtmlOnly, Field::body, OP_NOTCONTAINS, kNormal, "viagra", false},
        ShapeRow{"HtmlStyleIsNotText", kHtmlOnly, Field::body, OP_CONTAINS, kNormal, "color:red", false},
        ShapeRow{"Latin1QuotedPrintableBody", kLatin1, Field::body, OP_CONTAINS, kNormal, "GRÜSSE AUS", false},
        ShapeRow{"Latin1QuotedPrintableBodyFolded", kLatin1, Field::body, OP_CONTAINS, kNormal, "GRÜßE AUS MÜNCHEN",
                 true},
        ShapeRow{"Latin1Sender", kLatin1, Field::from, OP_CONTAINS, kNormal, "jörg <", true},
        ShapeRow{"AlternativeParts", kAlternative, Field::body, OP_IS, kRegex, "^gewinn.piel$", true},
        ShapeRow{"Gb2312Subject", kChinese, Field::subject, OP_IS, kNormal, "中文", true},
        ShapeRow{"Gb2312SubjectOneCharacterEach", kChinese, Field::subject, OP_IS, kRegex, "^..$", true},
        ShapeRow{"GreekSubjectFinalSigma", kGreek, Field::subject, OP_IS, kNormal, "οδός", true}),
    [](const ::testing::TestParamInfo<ShapeRow>& info) { return std::string(info.param.name); });
