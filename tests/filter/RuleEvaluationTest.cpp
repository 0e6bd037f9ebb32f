/*
 * Tests the filter check and its size and date comparisons. Fixture tests write white, black and
 * filter list files and a saved rules file into the StorageFixture data folder, load them into a
 * CFilterContext through LoadContext, and pass a header built by MakeHeader to EvaluateMessage,
 * then check the verdict's m_bDelete and m_strReason. Parameterised tables cover the order of
 * judgement, TO and CC matching, unread headers, expressions that would search without end, and
 * CompareSize and CompareDate against the fixed kToday. Lists and rules must be written before
 * LoadContext, because the context reads them only when it is built.
 */
#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "mail/MailHeader.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/storage/StorageFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Account whose lists and rules the context loads; MakeRule ties rules to it unless told
// otherwise, and the context drops rules of any other id.
constexpr std::uint32_t kAccountId = 7;
// Condition flags the rule helpers use for an enabled, plain-text test.
constexpr std::uint32_t kNormal = COND_ENABLED | COND_NORMAL;

// Every date test counts from Friday 15 March 2024.
const CDateTime kToday = CDateTime::FromParts(2024, 3, 15);

// Gives gtest the row's name as the test-name suffix, so names within one suite must differ and be
// valid identifiers.
template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Description of a test message; the constructor fills sender, subject and body, and tests
// override the other defaults when a row needs them.
struct Message
{
    Message(std::string from_, std::string subject_, std::string body_)
        : from(std::move(from_)), subject(std::move(subject_)), body(std::move(body_))
    {
    }

    std::string from;
    std::string subject;
    std::string body;
    // Holds no "boss", so TO conditions fail unless a row sets another address.
    std::string to = "me@example.com";
    std::string cc;
    // 10 KB passes the "greater than 1" size condition of SizeAloneStillHolds and fails any
    // "greater than 100" condition.
    std::uint32_t sizeKB = 10;
    // The day before kToday, after midnight: CompareDate rows give such a date age zero, so date
    // conditions on a default message see a fresh message.
    CDateTime date = CDateTime::FromParts(2024, 3, 14, 9, 30);
};

// Builds a header as a parsed message would look: the size goes in as bytes (150 KB gives 150 <<
// 10 = 153600) and again as KB, the parsed fields are copied, and m_bHeaderRead marks it read,
// which FilterUnreadHeader clears afterwards.
std::unique_ptr<CMailHeader> MakeHeader(const Message& message)
{
    auto header = std::make_unique<CMailHeader>(0, message.sizeKB << 10, CMessageText());
    header->m_strFrom = message.from;
    header->m_strTo = message.to;
    header->m_strCC = message.cc;
    header->m_strSubject = message.subject;
    header->m_nSizeKB = message.sizeKB;
    header->m_date = message.date;
    // CRLF lines with an empty line before the body; body rules and the filter list read what
    // follows it, as FilterListOnBodyWhenSubjectEmpty expects.
    header->m_text.SetText("From: " + message.from + "\r\nSubject: " + message.subject + "\r\n\r\n" + message.body);
    header->m_bHeaderRead = true;
    return header;
}

// Creates the rule through a throwaway CAccount of the given id so the rule carries that account;
// the title is written zero-filled into its fixed buffer. No condition is enabled, so on its own
// such a rule is dropped by the context.
std::unique_ptr<CMessageRule> MakeRule(const char* title, std::uint32_t accountId = kAccountId)
{
    auto account = CAccount::CreateNew(accountId);
    auto rule = CMessageRule::CreateNew(*account);
    CRecordText::StoreZeroFilled(rule->m_szTitle, title);
    return rule;
}

// Rule whose only condition is a plain "contains" on the subject.
std::unique_ptr<CMessageRule> SubjectRule(const char* title, const char* subject)
{
    auto rule = MakeRule(title);
    rule->m_dwSubjectFlags = kNormal;
    CRecordText::StoreZeroFilled(rule->m_szSubject, subject);
    return rule;
}

// Rule whose only condition is a plain "contains" on the sender.
std::unique_ptr<CMessageRule> FromRule(const char* title, const char* from)
{
    auto rule = MakeRule(title);
    rule->m_dwFromFlags = kNormal;
    CRecordText::StoreZeroFilled(rule->m_szFrom, from);
    return rule;
}

// The operator is narrowed to one byte; COND_ENABLED is always added, so callers pass only the
// matching mode such as COND_NORMAL or COND_REGEX, and COND_MATCHCASE when needed.
std::unique_ptr<CMessageRule> BodyRule(const char* title, int op, std::uint32_t flags, const char* body)
{
    auto rule = MakeRule(title);
    rule->m_nBodyOp = static_cast<std::uint8_t>(op);
    rule->m_dwBodyFlags = COND_ENABLED | flags;
    CRecordText::StoreZeroFilled(rule->m_szBody, body);
    return rule;
}

// Data folder from StorageFixture plus one account; each LoadContext call reuses m_account and
// overwrites its options.
class FilterEvaluation : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        m_account = CAccount::CreateNew(kAccountId);
    }

    // Writes raw bytes to the list file of the given kind letter ('W', 'B' or 'F') for kAccountId.
    void WriteList(char kind, const std::string& bytes) { WriteBytes(GetListPath(kind, kAccountId), bytes); }

    // A context as a check builds it: lists and rules from the data folder.
    std::unique_ptr<CFilterContext> LoadContext(std::uint32_t options, const std::atomic<bool>* keepRunning = nullptr)
    {
        // Options are assigned, not added, so each context sees exactly the lists the caller
        // names; rules stay switched on.
        m_account->m_dwOptions = ACCOUNT_USE_RULES | options;
        auto context = std::make_unique<CFilterContext>(*m_account, kToday, keepRunning);
        // Only lists switched on in the options are read, as ContextLoadsOnlyTheListsSwitchedOn
        // checks.
        context->LoadLists();
        std::string error;
        // EXPECT, not ASSERT, because a gtest ASSERT cannot return from a function that returns a
        // value; on failure the context is still returned.
        EXPECT_TRUE(context->LoadRules(error)) << error;
        return context;
    }

    // Writes the rules through TransferRules with DB_SAVE. A failing ASSERT leaves only this
    // helper; the calling test goes on.
    void SaveRules(CRuleList& rules)
    {
        std::string error;
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
    }

    // Titles in list order, to compare the rules a context kept against an expected order.
    static std::vector<std::string> Titles(const CRuleList& rules)
    {
        std::vector<std::string> titles;
        for (const auto& rule : rules)
            titles.push_back(CRecordText::Read(rule->m_szTitle));
        return titles;
    }

    // Account that every LoadContext builds its context for.
    std::unique_ptr<CAccount> m_account;
};

} // namespace

// ---------------------------------------------------------------------------
// The order of judgement: white list, black list, filter list, rules.

struct OrderCase
{
    // Row name, shown as the test-name suffix.
    const char* name;
    // List switches given to LoadContext.
    std::uint32_t options;
    // Raw contents of the white, black and filter list files, one CRLF line per entry.
    std::string white;
    std::string black;
    std::string filter;
    Message message;
    // Expected m_bDelete.
    bool selected;
    // Expected reason: the list name, the matching rule's title, or empty when nothing selects or
    // the title is empty.
    const char* reason;
};

// Prints the row name so gtest shows readable parameter values.
std::ostream& operator<<(std::ostream& os, const OrderCase& c)
{
    return os << c.name;
}

class FilterJudgementOrder : public FilterEvaluation, public ::testing::WithParamInterface<OrderCase>
{
};

// Each row judges one message against the same three rules; only the lists and switches differ.
TEST_P(FilterJudgementOrder, Verdict)
{
    const auto& c = GetParam();
    WriteList('W', c.white);
    WriteList('B', c.black);
    // Lists are written even when switched off, so ListsSwitchedOffAreNotLoaded proves the options
    // decide.
    WriteList('F', c.filter);
    CRuleList rules;
    rules.push_back(SubjectRule("Offers", "offer"));
    rules.push_back(FromRule("Shop", "shop"));
    // Empty-title rule matching body "zzz"; RuleWithEmptyTitle expects it to select with an empty
    // reason.
    rules.push_back(BodyRule("", OP_CONTAINS, COND_NORMAL, "zzz"));
    SaveRules(rules);

    auto context = LoadContext(c.options);
    const CMessageVerdict verdict = EvaluateMessage(*context, *MakeHeader(c.message));
    EXPECT_EQ(verdict.m_bDelete, c.selected);
    EXPECT_EQ(verdict.m_strReason, c.reason);
}

constexpr std::uint32_t kBlack = ACCOUNT_USE_BLACKLIST;
constexpr std::uint32_t kWhite = ACCOUNT_USE_WHITELIST;
constexpr std::uint32_t kFilter = ACCOUNT_USE_FILTERLIST;
constexpr std::uint32_t kAllLists = kBlack | kWhite | kFilter;

INSTANTIATE_TEST_SUITE_P(
    Rows, FilterJudgementOrder,
    ::testing::Values(
        OrderCase{"WhiteListBeatsBlackList", kAllLists, "friend\r\n", "friend\r\n", "",
                  Message{"Friend <friend@home.org>", "hello", "hi"}, false, ""},
        OrderCase{"WhiteListBeatsFilterListAndRules", kAllLists, "friend\r\n", "", "offer\r\n",
                  Message{"Friend <friend@shop.com>", "offer", "zzz"}, false, ""},
        OrderCase{"WhiteListIgnoresCase", kWhite, "FRIEND\r\n", "", "",
                  Message{"Friend <Friend@Shop.com>", "offer", ""}, false, ""},
        OrderCase{"BlackListWithWhiteListOff", kBlack, "spammer\r\n", "spammer\r\n", "",
                  Message{"Spammer <spammer@x.com>", "hello", ""}, true, "Black Listed"},
        OrderCase{"BlackListBeatsFilterListAndRules", kAllLists, "", "spammer\r\n", "offer\r\n",
                  Message{"spammer@shop.com", "offer", ""}, true, "Black Listed"},
        OrderCase{"BlackListEntryIsPlainText", kBlack, "", "a.b\r\n", "", Message{"axb@home.org", "hi", ""}, false, ""},
        OrderCase{"EmptyListLinesMatchNothing", kAllLists, "\r\n", "\r\r\n\r\n", "\r\n",
                  Message{"joe@home.org", "hi", "hello"}, false, ""},
        OrderCase{"FilterListOnSubject", kFilter, "", "", "cheap\r\n", Message{"joe@home.org", "Cheap pills", ""}, true,
                  "Filtered List"},
        OrderCase{"FilterListOnBodyWhenSubjectEmpty", kFilter, "", "", "cheap\r\n",
                  Message{"joe@home.org", "", "buy CHEAP now"}, true, "Filtered List"},
        OrderCase{"FilterEntryInCapitalsMatchesAnyCase", kFilter, "", "", "SPAM\r\n",
                  Message{"joe@home.org", "This is sPaM", ""}, true, "Filtered List"},
        OrderCase{"FilterListBeatsRules", kFilter, "", "", "cheap\r\n", Message{"joe@shop.com", "cheap offer", ""},
                  true, "Filtered List"},
        OrderCase{"ListsSwitchedOffAreNotLoaded", 0, "spammer\r\n", "spammer\r\n", "offer\r\n",
                  Message{"spammer@x.com", "offer", ""}, true, "Offers"},
        OrderCase{"FirstMatchingRuleGivesReason", 0, "", "", "", Message{"joe@shop.com", "offer", "zzz"}, true,
                  "Offers"},
        OrderCase{"LaterRuleWhenFirstFails", 0, "", "", "", Message{"joe@shop.com", "hello", "zzz"}, true, "Shop"},
        OrderCase{"RuleWithEmptyTitle", 0, "", "", "", Message{"joe@home.org", "hello", "zzz"}, true, ""},
        OrderCase{"NothingSelects", kAllLists, "friend\r\n", "spammer\r\n", "cheap\r\n",
                  Message{"joe@home.org", "hello", "see you"}, false, ""}),
    RowName<OrderCase>);

// ---------------------------------------------------------------------------
// TO, and CC when the rule says so.

struct CcCase
{
    const char* name;
    // TO operator under test.
    int op;
    // Condition flags; COND_CC also sends the test to the CC field.
    std::uint32_t flags;
    std::string to;
    std::string cc;
    bool selected;
};

std::ostream& operator<<(std::ostream& os, const CcCase& c)
{
    return os << c.name;
}

class FilterToAndCc : public FilterEvaluation, public ::testing::WithParamInterface<CcCase>
{
};

// One rule looking for "boss" in TO, and in CC when the row sets COND_CC.
TEST_P(FilterToAndCc, Verdict)
{
    const auto& c = GetParam();
    CRuleList rules;
    auto rule = MakeRule("Boss");
    rule->m_nToOp = static_cast<std::uint8_t>(c.op);
    rule->m_dwToFlags = c.flags;
    CRecordText::StoreZeroFilled(rule->m_szTo, "boss");
    rules.push_back(std::move(rule));
    SaveRules(rules);

    Message message{"joe@home.org", "hello", ""};
    message.to = c.to;
    message.cc = c.cc;
    auto context = LoadContext(0);
    EXPECT_EQ(EvaluateMessage(*context, *MakeHeader(message)).m_bDelete, c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FilterToAndCc,
    ::testing::Values(CcCase{"CcOnFindsBossInCc", OP_CONTAINS, kNormal | COND_CC, "me@x.com", "boss@x.com", true},
                      CcCase{"CcOffIgnoresCc", OP_CONTAINS, kNormal, "me@x.com", "boss@x.com", false},
                      CcCase{"ToAloneSuffices", OP_CONTAINS, kNormal, "boss@x.com", "", true},
                      CcCase{"NeitherHoldsBoss", OP_CONTAINS, kNormal | COND_CC, "me@x.com", "ann@x.com", false},
                      CcCase{"FailedNegationIsRetriedOnCc", OP_NOTCONTAINS, kNormal | COND_CC, "boss@x.com",
                             "ann@x.com", true},
                      CcCase{"EmptyCcIsNotTested", OP_NOTCONTAINS, kNormal | COND_CC, "boss@x.com", "", false}),
    RowName<CcCase>);

// ---------------------------------------------------------------------------
// SIZE and DATE inside a rule.

// A header that could not be read (TOP refused) has empty texts and an
// invalid date: no header test may hold on it, negated or not, while the
// size and the body still count.
struct UnreadHeaderCase
{
    const char* name;
    std::uint32_t options;
    // Sets the rule's condition; an empty function means no rule is saved, so only the lists can
    // select.
    std::function<void(CMessageRule&)> condition;
    bool selected;
};

std::ostream& operator<<(std::ostream& os, const UnreadHeaderCase& c)
{
    return os << c.name;
}

class FilterUnreadHeader : public FilterEvaluation, public ::testing::WithParamInterface<UnreadHeaderCase>
{
};

// One message with empty sender and subject, a body with the filter word, an invalid date, and
// m_bHeaderRead cleared.
TEST_P(FilterUnreadHeader, Verdict)
{
    const auto& c = GetParam();
    // Written for every row but read only when the options switch the filter list on.
    WriteList('F', "viagra\r\n");
    CRuleList rules;
    if (c.condition) {
        rules.push_back(MakeRule("Rule"));
        c.condition(*rules.back());
    }
    SaveRules(rules);

    auto context = LoadContext(c.options);
    Message message("", "", "buy viagra now");
    // An invalid date, as a header that was never read would carry.
    message.date = CDateTime(0, CDateTime::invalid);
    auto header = MakeHeader(message);
    // Cleared after MakeHeader, which always sets it.
    header->m_bHeaderRead = false;
    EXPECT_EQ(EvaluateMessage(*context, *header).m_bDelete, c.selected);
}

// Sets a plain "does not contain" condition; the text must fit the buffer with its terminator.
void Negated(std::uint32_t& flags, std::uint8_t& op, char* value, const char* text)
{
    flags = kNormal;
    op = OP_NOTCONTAINS;
    std::strcpy(value, text);
}

// FromDoesNotContain stays unselected though an empty sender lacks "boss", and DateInvalid does
// too though the date is invalid, since neither header test may hold on an unread header;
// BodyWithDateInvalid fails because every enabled condition of a rule must hold and the date test
// does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, FilterUnreadHeader,
    ::testing::Values(
        UnreadHeaderCase{"FromDoesNotContain", 0,
                         [](CMessageRule& r) { Negated(r.m_dwFromFlags, r.m_nFromOp, r.m_szFrom, "boss"); }, false},
        UnreadHeaderCase{"DateInvalid", 0,
                         [](CMessageRule& r) {
                             r.m_dwDateFlags = COND_ENABLED;
                             r.m_nDateOp = OP_INVALID;
                         },
                         false},
        UnreadHeaderCase{"SizeAloneStillHolds", 0,
                         [](CMessageRule& r) {
                             r.m_dwSizeFlags = COND_ENABLED;
                             r.m_nSizeOp = OP_GREATER;
                             r.m_nSizeKB = 1;
                         },
                         true},
        UnreadHeaderCase{"BodyStillHolds", 0,
                         [](CMessageRule& r) {
                             r.m_dwBodyFlags = kNormal;
                             r.m_nBodyOp = OP_CONTAINS;
                             std::strcpy(r.m_szBody, "viagra");
                         },
                         true},
        UnreadHeaderCase{"BodyWithDateInvalid", 0,
                         [](CMessageRule& r) {
                             r.m_dwBodyFlags = kNormal;
                             r.m_nBodyOp = OP_CONTAINS;
                             std::strcpy(r.m_szBody, "viagra");
                             r.m_dwDateFlags = COND_ENABLED;
                             r.m_nDateOp = OP_INVALID;
                         },
                         false},
        UnreadHeaderCase{"FilterListStillReadsTheBody", ACCOUNT_USE_FILTERLIST, {}, true}),
    RowName<UnreadHeaderCase>);

// Both conditions of one rule must hold. Against kToday the recent message is 10 days old, not
// older than 30; the old one is 33 days old and 150 KB, so it selects; oldButSmall is 100 KB, not
// greater than 100.
TEST_F(FilterEvaluation, SizeAndDateMustBothHold)
{
    CRuleList rules;
    auto rule = MakeRule("Big and old");
    rule->m_nSizeOp = OP_GREATER;
    rule->m_nSizeKB = 100;
    rule->m_dwSizeFlags = COND_ENABLED;
    rule->m_nDateOp = OP_LESS;
    rule->m_nDays = 30;
    rule->m_dwDateFlags = COND_ENABLED;
    rules.push_back(std::move(rule));
    SaveRules(rules);
    auto context = LoadContext(0);

    Message recent{"joe@home.org", "hello", ""};
    recent.sizeKB = 150;
    recent.date = CDateTime::FromParts(2024, 3, 5, 12, 0);
    Message old = recent;
    old.date = CDateTime::FromParts(2024, 2, 10, 12, 0); // 33 days
    Message oldButSmall = old;
    oldButSmall.sizeKB = 100;
    EXPECT_FALSE(EvaluateMessage(*context, *MakeHeader(recent)).m_bDelete);
    EXPECT_TRUE(EvaluateMessage(*context, *MakeHeader(old)).m_bDelete);
    EXPECT_FALSE(EvaluateMessage(*context, *MakeHeader(oldButSmall)).m_bDelete);
}

// Rules are tried in order: the undated message meets OP_INVALID and stops at "Undated", while the
// dated one fails it and, being older than 0 days, is picked by "Older".
TEST_F(FilterEvaluation, DateInvalidSelectsExactlyUndatedMessages)
{
    CRuleList rules;
    auto invalid = MakeRule("Undated");
    invalid->m_nDateOp = OP_INVALID;
    invalid->m_dwDateFlags = COND_ENABLED;
    rules.push_back(std::move(invalid));
    auto older = MakeRule("Older");
    older->m_nDateOp = OP_LESS;
    older->m_nDays = 0;
    older->m_dwDateFlags = COND_ENABLED;
    rules.push_back(std::move(older));
    SaveRules(rules);
    auto context = LoadContext(0);

    Message undated{"joe@home.org", "hello", ""};
    undated.date = CDateTime(0.0, CDateTime::invalid);
    Message dated = undated;
    dated.date = CDateTime::FromParts(2024, 1, 1);
    EXPECT_EQ(EvaluateMessage(*context, *MakeHeader(undated)).m_strReason, "Undated");
    EXPECT_EQ(EvaluateMessage(*context, *MakeHeader(dated)).m_strReason, "Older");
}

TEST_F(FilterEvaluation, NewRuleNeverTestsItsDisabledBody)
{
    // Operator 0 would fail any test made with it.
    CRuleList rules;
    auto rule = MakeRule("From only");
    // Guards the premise: CreateNew leaves the body operator at 0, and the verdict below shows a
    // disabled condition is not tested.
    ASSERT_EQ(rule->m_nBodyOp, 0);
    // Only COND_ENABLED is added to the flags CreateNew set, and the From operator is left as
    // CreateNew made it.
    rule->m_dwFromFlags |= COND_ENABLED;
    CRecordText::StoreZeroFilled(rule->m_szFrom, "joe");
    rules.push_back(std::move(rule));
    SaveRules(rules);
    auto context = LoadContext(0);
    EXPECT_TRUE(EvaluateMessage(*context, *MakeHeader(Message{"joe@home.org", "hi", "some body"})).m_bDelete);
}

// Neither expression compiles; the test expects "does not contain" and "is not" with such an
// expression to hold on nothing, rather than on every text.
TEST_F(FilterEvaluation, InvalidExpressionUnderNegationSelectsNothing)
{
    CRuleList rules;
    rules.push_back(BodyRule("Broken", OP_NOTCONTAINS, COND_REGEX, "(unclosed"));
    auto broken = MakeRule("Broken too");
    broken->m_nFromOp = OP_ISNOT;
    broken->m_dwFromFlags = COND_ENABLED | COND_REGEX;
    CRecordText::StoreZeroFilled(broken->m_szFrom, "[a-");
    rules.push_back(std::move(broken));
    SaveRules(rules);
    auto context = LoadContext(0);
    EXPECT_FALSE(EvaluateMessage(*context, *MakeHeader(Message{"joe@home.org", "hi", "some body"})).m_bDelete);
}

// ---------------------------------------------------------------------------
// An expression Boost 1.74 would search for ever ((*SKIP) with, or
// (*ACCEPT) inside, a look-around, an atomic group or a possessive repeat;
// each row spins in a bare Boost search of its text) is one that does not
// compile: in From, Subject or Body it holds under no operator, and the
// check reaches the next rule at once.

struct NeverEndingCase
{
    // Row name, shown as the test-name suffix.
    const char* name;
    // Expression given to every operator on body, sender and subject.
    const char* expression;
    const char* text; // sender, subject and body
};

std::ostream& operator<<(std::ostream& os, const NeverEndingCase& c)
{
    return os << c.name;
}

class FilterNeverEndingSearch : public FilterEvaluation, public ::testing::WithParamInterface<NeverEndingCase>
{
};

// Twelve rules, four operators on three fields, come before "Next"; the verdict names "Next" only
// if each of them fails, and the check must finish for the test to end at all.
TEST_P(FilterNeverEndingSearch, HoldsUnderNoOperatorAndTheNextRuleDecides)
{
    const auto& c = GetParam();
    CRuleList rules;
    for (const int op : {OP_CONTAINS, OP_NOTCONTAINS, OP_IS, OP_ISNOT}) {
        rules.push_back(BodyRule("Body", op, COND_REGEX, c.expression));
        auto from = MakeRule("From");
        from->m_nFromOp = static_cast<std::uint8_t>(op);
        from->m_dwFromFlags = COND_ENABLED | COND_REGEX;
        CRecordText::StoreZeroFilled(from->m_szFrom, c.expression);
        rules.push_back(std::move(from));
        auto subject = MakeRule("Subject");
        subject->m_nSubjectOp = static_cast<std::uint8_t>(op);
        // Subject rules also set COND_MATCHCASE, so the case-sensitive search is covered too.
        subject->m_dwSubjectFlags = COND_ENABLED | COND_REGEX | COND_MATCHCASE;
        CRecordText::StoreZeroFilled(subject->m_szSubject, c.expression);
        rules.push_back(std::move(subject));
    }
    // Plain subject rule whose text equals the subject, so it always holds once reached.
    rules.push_back(SubjectRule("Next", c.text));
    SaveRules(rules);
    auto context = LoadContext(0);
    // The same text fills sender, subject and body, so each field's rules search it.
    const CMessageVerdict verdict = EvaluateMessage(*context, *MakeHeader(Message{c.text, c.text, c.text}));
    EXPECT_TRUE(verdict.m_bDelete);
    EXPECT_EQ(verdict.m_strReason, "Next");
}

INSTANTIATE_TEST_SUITE_P(Rows, FilterNeverEndingSearch,
                         ::testing::Values(NeverEndingCase{"SkipInNegativeLookAhead", "(?!(*SKIP))x", "abx"},
                                           NeverEndingCase{"SkipBeforeNegativeLookAhead", "(*SKIP)(?!a)", "aab"},
                                           NeverEndingCase{"SkipInNegativeLookBehind", "(?<!(*SKIP))", "ab"},
                                           NeverEndingCase{"AcceptInRepeatedAtomicGroup", "(?>(*ACCEPT))+", "ab"},
                                           NeverEndingCase{"AcceptInPossessiveRepeat", "(?:(*ACCEPT)?+){2}", "ab"},
                                           NeverEndingCase{"AcceptInRepeatedCondition", "(?:(?(?!(*ACCEPT))a))+", "ab"},
                                           NeverEndingCase{"NonAsciiText", "(?>(*ACCEPT))+", "caf\xC3\xA9"}),
                         RowName<NeverEndingCase>);

// ---------------------------------------------------------------------------
// The context of a check.

TEST_F(FilterEvaluation, ContextKeepsTheAccountsRulesThatTakePartInFileOrder)
{
    // Of five saved rules, the context keeps only First and Second in file order: Other account
    // belongs to another id, Inactive has rule flags 0, and Nothing enabled has no condition.
    CRuleList rules;
    rules.push_back(SubjectRule("First", "a"));
    auto other = SubjectRule("Other account", "a");
    other->m_nAccountId = kAccountId + 1;
    rules.push_back(std::move(other));
    auto inactive = SubjectRule("Inactive", "a");
    inactive->m_dwRuleFlags = 0;
    rules.push_back(std::move(inactive));
    rules.push_back(MakeRule("Nothing enabled"));
    rules.push_back(FromRule("Second", "b"));
    SaveRules(rules);

    auto context = LoadContext(0);
    EXPECT_EQ(Titles(context->GetRules()), (std::vector<std::string>{"First", "Second"}));
}

// Each rule would otherwise match subject and body "hello"; none takes part, so nothing selects.
TEST_F(FilterEvaluation, RulesThatDoNotTakePartNeverSelect)
{
    CRuleList rules;
    auto other = SubjectRule("Other account", "hello");
    other->m_nAccountId = kAccountId + 1;
    rules.push_back(std::move(other));
    auto inactive = SubjectRule("Inactive", "hello");
    inactive->m_dwRuleFlags = 0;
    rules.push_back(std::move(inactive));
    rules.push_back(MakeRule("Nothing enabled"));
    SaveRules(rules);

    auto context = LoadContext(0);
    EXPECT_FALSE(EvaluateMessage(*context, *MakeHeader(Message{"joe@home.org", "hello", "hello"})).m_bDelete);
}

// No rules were saved, so LoadRules returns false with an error naming the database file and
// leaves the rule list empty.
TEST_F(FilterEvaluation, MissingRulesDatabaseGivesNoRules)
{
    CFilterContext context(*m_account, kToday);
    std::string error;
    EXPECT_FALSE(context.LoadRules(error));
    EXPECT_NE(error.find("00000000.dbr"), std::string::npos);
    EXPECT_TRUE(context.GetRules().empty());
}

// The file holds "Black" but the list reads back "black", so entries are expected lower-cased on
// load.
TEST_F(FilterEvaluation, ContextLoadsOnlyTheListsSwitchedOn)
{
    WriteList('B', "Black\r\n");
    WriteList('W', "white\r\n");
    WriteList('F', "filter\r\n");
    CRuleList none;
    // An empty rules file lets LoadRules inside LoadContext succeed.
    SaveRules(none);

    auto blackOnly = LoadContext(kBlack);
    EXPECT_EQ(blackOnly->GetBlackList(), (CStringArray{"black"}));
    EXPECT_TRUE(blackOnly->GetWhiteList().empty());
    EXPECT_TRUE(blackOnly->GetFilterList().empty());

    auto whiteAndFilter = LoadContext(kWhite | kFilter);
    EXPECT_TRUE(whiteAndFilter->GetBlackList().empty());
    EXPECT_EQ(whiteAndFilter->GetWhiteList(), (CStringArray{"white"}));
    EXPECT_EQ(whiteAndFilter->GetFilterList(), (CStringArray{"filter"}));
}

// The filter list is switched on but its file was never written, so the list is empty and
// spam-like text is not selected.
TEST_F(FilterEvaluation, MissingFilterListSelectsNothing)
{
    CRuleList none;
    SaveRules(none);
    auto context = LoadContext(kFilter);
    EXPECT_FALSE(EvaluateMessage(*context, *MakeHeader(Message{"joe@home.org", "spam", "spam"})).m_bDelete);
}

// keepRunning starts false, before any evaluation.
TEST_F(FilterEvaluation, CancelStopsTheRulesAfterTheCurrentOne)
{
    CRuleList rules;
    rules.push_back(SubjectRule("First", "offer"));
    rules.push_back(FromRule("Second", "shop"));
    SaveRules(rules);
    std::atomic<bool> keepRunning{false};
    auto context = LoadContext(0, &keepRunning);

    // The rule being tried still decides; the ones after it are not tried.
    EXPECT_EQ(EvaluateMessage(*context, *MakeHeader(Message{"joe@shop.com", "offer", ""})).m_strReason, "First");
    // Subject "hello" fails First, and Second, which the sender would meet, is not tried while
    // keepRunning is false.
    EXPECT_FALSE(EvaluateMessage(*context, *MakeHeader(Message{"joe@shop.com", "hello", ""})).m_bDelete);
    // Setting it back lets the same context try every rule again, so the flag is read during each
    // evaluation.
    keepRunning = true;
    EXPECT_EQ(EvaluateMessage(*context, *MakeHeader(Message{"joe@shop.com", "hello", ""})).m_strReason, "Second");
}

// Each message is judged once without caching and twice with it; both cached verdicts must match
// the uncached one.
TEST_F(FilterEvaluation, CachingDoesNotChangeAnyVerdict)
{
    CRuleList rules;
    // The rules mix an expression that does not compile, a wildcard "is" on one line, a
    // case-sensitive "contains" and an anchored expression under "does not contain".
    rules.push_back(BodyRule("Broken", OP_NOTCONTAINS, COND_REGEX, "(x"));
    rules.push_back(BodyRule("Line is", OP_IS, COND_WILDCARDS, "win*prize"));
    rules.push_back(BodyRule("Case", OP_CONTAINS, COND_NORMAL | COND_MATCHCASE, "SALE"));
    rules.push_back(BodyRule("No sig", OP_NOTCONTAINS, COND_REGEX, "^-- $"));
    SaveRules(rules);
    const std::vector<Message> messages = {{"a@x", "s", "hello\r\nwin a big prize\r\n-- \r\nme"},
                                           {"b@x", "s", "big SALE\r\n-- \r\n"},
                                           {"c@x", "s", "big sale\r\n-- \r\n"},
                                           {"d@x", "s", "no signature"},
                                           {"e@x", "s", ""}};

    auto cached = LoadContext(0);
    auto uncached = LoadContext(0);
    uncached->SetCaching(false);
    std::vector<std::string> reasons;
    for (const auto& message : messages) {
        const auto header = MakeHeader(message);
        const CMessageVerdict once = EvaluateMessage(*uncached, *header);
        const CMessageVerdict first = EvaluateMessage(*cached, *header);
        const CMessageVerdict again = EvaluateMessage(*cached, *header);
        EXPECT_EQ(first.m_bDelete, once.m_bDelete);
        EXPECT_EQ(first.m_strReason, once.m_strReason);
        EXPECT_EQ(again.m_strReason, once.m_strReason);
        reasons.push_back(once.m_strReason);
    }
    // Traces: the first body has the line "win a big prize"; the second has "SALE" in capitals;
    // the third has lower-case "sale" and the "-- " line, so nothing holds; the fourth lacks that
    // line and "No sig" selects; the empty fifth body selects nothing.
    EXPECT_EQ(reasons, (std::vector<std::string>{"Line is", "Case", "", "No sig", ""}));
}

// ---------------------------------------------------------------------------
// CompareSize

struct SizeCase
{
    // Row name, shown as the test-name suffix.
    const char* name;
    // Message size in KB.
    std::int32_t sizeKB;
    int op;
    // Size the rule compares against, in KB.
    std::int32_t valueKB;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const SizeCase& c)
{
    return os << c.name;
}

class FilterCompareSize : public ::testing::TestWithParam<SizeCase>
{
};

// Calls CompareSize directly, without a context.
TEST_P(FilterCompareSize, Result)
{
    const auto& c = GetParam();
    EXPECT_EQ(CompareSize(c.sizeKB, c.op, c.valueKB), c.expected);
}

// The rows expect strict comparisons, 100 is neither less nor greater than 100, and signed values,
// since 0 is greater than -1. A text operator or OP_INVALID gives false.
INSTANTIATE_TEST_SUITE_P(Rows, FilterCompareSize,
                         ::testing::Values(SizeCase{"LessBelow", 99, OP_LESS, 100, true},
                                           SizeCase{"LessAtValue", 100, OP_LESS, 100, false},
                                           SizeCase{"GreaterAbove", 101, OP_GREATER, 100, true},
                                           SizeCase{"GreaterAtValue", 100, OP_GREATER, 100, false},
                                           SizeCase{"EqualsZeroForSmallMessage", 0, OP_EQUALS, 0, true},
                                           SizeCase{"EqualsOther", 5, OP_EQUALS, 6, false},
                                           SizeCase{"SignedComparison", 0, OP_GREATER, -1, true},
                                           SizeCase{"TextOperator", 5, OP_CONTAINS, 5, false},
                                           SizeCase{"InvalidIsNoSizeOperator", 5, OP_INVALID, 5, false}),
                         RowName<SizeCase>);

// ---------------------------------------------------------------------------
// CompareDate, from the fixed today.

struct DateCase
{
    // Row name, shown as the test-name suffix.
    const char* name;
    CDateTime date;
    int op;
    // Day count of the condition.
    std::int32_t days;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const DateCase& c)
{
    return os << c.name;
}

class FilterCompareDate : public ::testing::TestWithParam<DateCase>
{
};

// Compares from kToday, not the clock, so results do not depend on when the test runs.
TEST_P(FilterCompareDate, Result)
{
    const auto& c = GetParam();
    EXPECT_EQ(CompareDate(c.date, c.op, c.days, kToday), c.expected);
}

// Builds a time in the year of kToday.
CDateTime At(int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return CDateTime::FromParts(2024, month, day, hour, minute, second);
}

// Holds a non-zero day value with invalid status, so the rows show that the status, not the
// number, decides.
const CDateTime kInvalid(45000.0, CDateTime::invalid);

// The rows fit an age of kToday minus the date in days, cut toward zero: one second after the
// previous midnight is 0.99999 days, age 0; that midnight itself is age 1; a later time on kToday
// is age 0. OP_EQUALS holds at age 0 whatever the day count; OP_LESS needs a positive age above
// the count; OP_GREATER needs the date ahead by more than it, as two days ahead at 06:00, age -2,
// is more than 1 ahead but not 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, FilterCompareDate,
    ::testing::Values(DateCase{"TodayLateIsAgeZero", At(3, 15, 23, 59), OP_EQUALS, 5, true},
                      DateCase{"YesterdayAfterMidnightIsAgeZero", At(3, 14, 0, 0, 1), OP_EQUALS, 0, true},
                      DateCase{"YesterdayAtMidnightIsAgeOne", At(3, 14), OP_EQUALS, 0, false},
                      DateCase{"OlderThanZeroAtYesterdayMidnight", At(3, 14), OP_LESS, 0, true},
                      DateCase{"OlderThanZeroAfterYesterdayMidnight", At(3, 14, 0, 0, 1), OP_LESS, 0, false},
                      DateCase{"ThirtyDaysTenHoursIsNotOlderThan30", At(2, 13, 14), OP_LESS, 30, false},
                      DateCase{"ThirtyDaysTenHoursIsOlderThan29", At(2, 13, 14), OP_LESS, 29, true},
                      DateCase{"OlderThanNeedsAPositiveAge", At(3, 15, 8), OP_LESS, -5, false},
                      DateCase{"DayAfterTomorrowIsMoreThanOneAhead", At(3, 17, 6), OP_GREATER, 1, true},
                      DateCase{"DayAfterTomorrowIsNotMoreThanTwoAhead", At(3, 17, 6), OP_GREATER, 2, false},
                      DateCase{"TomorrowIsMoreThanZeroAhead", At(3, 16, 12), OP_GREATER, 0, true},
                      DateCase{"LaterTodayIsNotAhead", At(3, 15, 18), OP_GREATER, 0, false},
                      DateCase{"FutureNeedsANegativeAge", At(3, 1), OP_GREATER, -5, false},
                      DateCase{"TomorrowIsNotEqual", At(3, 16, 12), OP_EQUALS, 0, false},
                      DateCase{"InvalidDateIsInvalid", kInvalid, OP_INVALID, 0, true},
                      DateCase{"NullDateIsInvalid", CDateTime(0.0, CDateTime::null), OP_INVALID, 0, true},
                      DateCase{"InvalidDateIsNotOlder", kInvalid, OP_LESS, 0, false},
                      DateCase{"InvalidDateIsNotAhead", kInvalid, OP_GREATER, 0, false},
                      DateCase{"InvalidDateIsNotEqual", kInvalid, OP_EQUALS, 0, false},
                      DateCase{"ValidDateIsNotInvalid", At(3, 15), OP_INVALID, 0, false},
                      DateCase{"TextOperator", At(1, 1), OP_CONTAINS, 0, false}),
    RowName<DateCase>);

TEST(FilterCompareDateToday, BeforeDayZero)
{
    // 29 December 1899 06:00 is stored as -1.25, and its time of day counts
    // forward: to 31 December 1899 (day 1) it is 1 day 18 hours, not 2 days 6.
    const CDateTime date = CDateTime::FromParts(1899, 12, 29, 6);
    // Stops the test if the stored value differs, since the rest relies on it.
    ASSERT_DOUBLE_EQ(date.GetDays(), -1.25);
    const CDateTime today = CDateTime::FromParts(1899, 12, 31);
    // That gap of 1.75 days cuts to age 1, so "older than 0" holds and "older than 1" does not.
    EXPECT_TRUE(CompareDate(date, OP_LESS, 0, today));
    EXPECT_FALSE(CompareDate(date, OP_LESS, 1, today));
}

// The date GetToday gives must be valid and at midnight.
TEST(FilterCompareDateToday, TodayHasNoTimeOfDay)
{
    const CDateTime today = GetToday();
    ASSERT_TRUE(today.IsValid());
    // A day value equal to its floor has no fractional day, so its time of day is midnight.
    EXPECT_EQ(today.GetDays(), std::floor(today.GetDays()));
}
