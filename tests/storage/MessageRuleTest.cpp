/*
 * Tests the message rule record: how CreateNew and CreateFromTemplate fill it and number it from
 * the account's counter, how CRecordText stores and reads its fixed-size texts, and which flag
 * words make TakesPart true. Parameterised tables check the labels the editor shows for operators
 * and match modes, and the order in which match mode bits win. EnableCondition is checked to set
 * one condition's operator, flags and value. Whole records are compared with memcmp, so reserved
 * bytes and text tails matter as much as the named fields.
 */
#include "storage/Account.h"
#include "storage/MessageRule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// A record with something in every byte, so that a field left alone shows.
CMessageRule Scribbled()
{
    CMessageRule rule;
    auto* bytes = reinterpret_cast<unsigned char*>(&rule);
    // 0x41 + i % 26 cycles through 'A' to 'Z', so no byte is zero and any field left alone shows.
    for (std::size_t i = 0; i < sizeof rule; ++i)
        bytes[i] = static_cast<unsigned char>(0x41 + i % 26);
    CRecordText::StoreZeroFilled(rule.m_szTitle, "Template title");
    CRecordText::StoreZeroFilled(rule.m_szFrom, "news@shop.example");
    CRecordText::StoreZeroFilled(rule.m_szTo, "me@example.com");
    CRecordText::StoreZeroFilled(rule.m_szSubject, "Weekly offers");
    CRecordText::StoreZeroFilled(rule.m_szBody, "unsubscribe");
    rule.m_nSizeKB = 42;
    // Zero days shows that the template's 0 is taken and not the 30 of a new rule.
    rule.m_nDays = 0;
    return rule;
}

bool AllZero(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(MessageRuleTest, NewRuleHasTheDefaultsOfAnEmptyRule)
{
    auto account = CAccount::CreateNew(9);
    account->m_nLastRuleId = 4;
    // The rule takes the account's counter plus one, and the counter is advanced to that number.
    const auto rule = CMessageRule::CreateNew(*account);

    EXPECT_EQ(account->m_nLastRuleId, 5u);
    EXPECT_EQ(rule->m_nAccountId, 9u);
    EXPECT_EQ(rule->m_nRuleId, 5u);
    EXPECT_STREQ(rule->m_szTitle, "");
    EXPECT_EQ(rule->m_dwRuleFlags, static_cast<std::uint32_t>(RULE_ACTIVE));
    EXPECT_EQ(rule->m_nFromOp, 3);
    EXPECT_EQ(rule->m_nToOp, 3);
    EXPECT_EQ(rule->m_nSubjectOp, 3);
    EXPECT_EQ(rule->m_nBodyOp, 0);
    EXPECT_EQ(rule->m_nSizeOp, 8);
    EXPECT_EQ(rule->m_nDateOp, 8);
    EXPECT_EQ(rule->m_nSizeKB, 1000);
    EXPECT_EQ(rule->m_nDays, 30);
    EXPECT_EQ(rule->m_dwFromFlags, 2u);
    EXPECT_EQ(rule->m_dwToFlags, 2u);
    EXPECT_EQ(rule->m_dwSubjectFlags, 2u);
    EXPECT_EQ(rule->m_dwBodyFlags, 2u);
    EXPECT_EQ(rule->m_dwSizeFlags, 0u);
    EXPECT_EQ(rule->m_dwDateFlags, 0u);
    // Texts are zero through the whole field, not just terminated, so saved records carry no stale
    // tails.
    EXPECT_TRUE(AllZero(rule->m_szTitle, sizeof rule->m_szTitle));
    EXPECT_TRUE(AllZero(rule->m_reserved0, sizeof rule->m_reserved0));
    EXPECT_TRUE(AllZero(rule->m_szFrom, sizeof rule->m_szFrom));
    EXPECT_TRUE(AllZero(rule->m_szTo, sizeof rule->m_szTo));
    EXPECT_TRUE(AllZero(rule->m_szSubject, sizeof rule->m_szSubject));
    EXPECT_TRUE(AllZero(rule->m_szBody, sizeof rule->m_szBody));
    EXPECT_TRUE(AllZero(rule->m_reserved1, sizeof rule->m_reserved1));
    EXPECT_EQ(rule->m_reserved2, 0u);
    EXPECT_FALSE(rule->TakesPart()); // nothing is enabled yet
}

TEST(MessageRuleTest, EachNewRuleTakesTheAccountsNextNumber)
{
    auto account = CAccount::CreateNew(1);
    const auto first = CMessageRule::CreateNew(*account);
    const auto second = CMessageRule::CreateNew(*account);
    // A fresh account's counter starts at 0, so numbering begins at 1.
    EXPECT_EQ(first->m_nRuleId, 1u);
    EXPECT_EQ(second->m_nRuleId, 2u);
    EXPECT_EQ(account->m_nLastRuleId, 2u);
}

TEST(MessageRuleTest, RuleFromTemplateTakesValuesKilobytesAndDaysOnly)
{
    auto account = CAccount::CreateNew(3);
    const CMessageRule templ = Scribbled();
    const auto rule = CMessageRule::CreateFromTemplate(*account, templ);

    // The expected rule comes from a second fresh account with the same number, so its ids match
    // those of the result.
    auto expected = CMessageRule::CreateNew(*CAccount::CreateNew(3));
    CRecordText::StoreZeroFilled(expected->m_szFrom, "news@shop.example");
    CRecordText::StoreZeroFilled(expected->m_szTo, "me@example.com");
    CRecordText::StoreZeroFilled(expected->m_szSubject, "Weekly offers");
    expected->m_nSizeKB = 42;
    expected->m_nDays = 0; // a template from a message row starts with 0 days
    // Only the from, to and subject texts, the size and the days come from the template; its
    // title, its body and every other scribbled byte are not taken.
    EXPECT_EQ(std::memcmp(rule.get(), expected.get(), sizeof(CMessageRule)), 0);
    // A rule made from a template uses up one number from the account, the same as CreateNew.
    EXPECT_EQ(account->m_nLastRuleId, 1u);
}

TEST(MessageRuleTest, CopyIsByteForByte)
{
    const CMessageRule original = Scribbled();
    CMessageRule copy;
    // Zeroing first makes sure that every byte, reserved ones included, must come from the
    // assignment.
    std::memset(&copy, 0, sizeof copy);
    copy = original;
    EXPECT_EQ(std::memcmp(&copy, &original, sizeof copy), 0);
}

// ---------------------------------------------------------------------------
// Texts are cut to their field and always terminated.

TEST(MessageRuleTest, LongTextsAreCutToTheirLimits)
{
    CMessageRule rule = Scribbled();
    CRecordText::StoreZeroFilled(rule.m_szTitle, std::string(60, 't'));
    CRecordText::StoreZeroFilled(rule.m_szFrom, std::string(150, 'f'));
    CRecordText::StoreZeroFilled(rule.m_szBody, std::string(250, 'b'));
    // The fields hold 50, 100 and 200 bytes, so 49, 99 and 199 characters fit before the
    // terminator.
    EXPECT_EQ(CRecordText::Read(rule.m_szTitle), std::string(49, 't'));
    EXPECT_EQ(CRecordText::Read(rule.m_szFrom), std::string(99, 'f'));
    EXPECT_EQ(CRecordText::Read(rule.m_szBody), std::string(199, 'b'));
    EXPECT_EQ(rule.m_szBody[199], '\0');
}

TEST(MessageRuleTest, ShortTextZeroesTheRestOfItsField)
{
    CMessageRule rule = Scribbled();
    CRecordText::StoreZeroFilled(rule.m_szSubject, "hi");
    EXPECT_EQ(CRecordText::Read(rule.m_szSubject), "hi");
    // The letters Scribbled left behind "hi" are cleared to zero.
    EXPECT_TRUE(AllZero(rule.m_szSubject + 2, sizeof rule.m_szSubject - 2));
}

TEST(MessageRuleTest, FieldWithoutTerminatorIsReadToItsEnd)
{
    CMessageRule rule = Scribbled();
    std::memset(rule.m_szTitle, 'x', sizeof rule.m_szTitle);
    // With no terminator, Read stops at the end of the field and returns all 50 bytes.
    EXPECT_EQ(CRecordText::Read(rule.m_szTitle), std::string(50, 'x'));
}

// ---------------------------------------------------------------------------
// Whether a rule takes part in a check.

struct TakesPartCase
{
    const char* name;
    std::uint32_t ruleFlags;
    std::uint32_t CMessageRule::*conditionFlags; // null: no condition enabled
    // The bits stored into the flag word that conditionFlags names; the rest of the rule keeps
    // CreateNew's defaults.
    std::uint32_t conditionBits;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const TakesPartCase& c)
{
    return os << c.name;
}

class MessageRuleTakesPart : public ::testing::TestWithParam<TakesPartCase>
{
};

TEST_P(MessageRuleTakesPart, ActiveWithAnEnabledCondition)
{
    const auto& c = GetParam();
    auto rule = CMessageRule::CreateNew(*CAccount::CreateNew(1));
    rule->m_dwRuleFlags = c.ruleFlags;
    if (c.conditionFlags != nullptr)
        (*rule).*c.conditionFlags = c.conditionBits;
    EXPECT_EQ(rule->TakesPart(), c.expected);
}

// Any one of the six conditions being enabled makes an active rule take part. Other condition bits
// without COND_ENABLED do not count, and neither does COND_ENABLED without RULE_ACTIVE; the 0xFE
// row expects that word not to count as active.
INSTANTIATE_TEST_SUITE_P(
    Rules, MessageRuleTakesPart,
    ::testing::Values(
        TakesPartCase{"FromEnabled", RULE_ACTIVE, &CMessageRule::m_dwFromFlags, COND_ENABLED | COND_NORMAL, true},
        TakesPartCase{"ToEnabled", RULE_ACTIVE, &CMessageRule::m_dwToFlags, COND_ENABLED | COND_CC, true},
        TakesPartCase{"SubjectEnabled", RULE_ACTIVE, &CMessageRule::m_dwSubjectFlags, COND_ENABLED, true},
        TakesPartCase{"BodyEnabled", RULE_ACTIVE, &CMessageRule::m_dwBodyFlags, COND_ENABLED, true},
        TakesPartCase{"SizeEnabled", RULE_ACTIVE, &CMessageRule::m_dwSizeFlags, COND_ENABLED, true},
        TakesPartCase{"DateEnabled", RULE_ACTIVE, &CMessageRule::m_dwDateFlags, COND_ENABLED, true},
        TakesPartCase{"NothingEnabled", RULE_ACTIVE, nullptr, 0, false},
        TakesPartCase{"OtherBitsAreNotEnabled", RULE_ACTIVE, &CMessageRule::m_dwFromFlags,
                      COND_REGEX | COND_MATCHCASE | COND_CC, false},
        TakesPartCase{"InactiveWithCondition", 0, &CMessageRule::m_dwFromFlags, COND_ENABLED, false},
        TakesPartCase{"OtherRuleBitsAreNotActive", 0xFE, &CMessageRule::m_dwFromFlags, COND_ENABLED, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Names the editor shows.

struct LabelCase
{
    const char* name;
    int op;
    bool dateCondition;
    const char* label;
};

std::ostream& operator<<(std::ostream& os, const LabelCase& c)
{
    return os << c.name;
}

class MessageRuleOperatorLabel : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(MessageRuleOperatorLabel, Label)
{
    // dateCondition changes the wording only for OP_LESS and OP_GREATER, to "Older than" and
    // "Future date more than".
    const auto& c = GetParam();
    // EXPECT_STREQ compares text, so the unknown codes 0 and 5 must give an empty string and not a
    // null pointer.
    EXPECT_STREQ(GetOperatorLabel(c.op, c.dateCondition), c.label);
}

// One row a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Operators, MessageRuleOperatorLabel,
                         ::testing::Values(LabelCase{"Is", OP_IS, false, "Is"},
                                           LabelCase{"IsNot", OP_ISNOT, false, "Is not"},
                                           LabelCase{"Contains", OP_CONTAINS, false, "Contains"},
                                           LabelCase{"DoesNotContain", OP_NOTCONTAINS, false, "Does not contain"},
                                           LabelCase{"LessThan", OP_LESS, false, "Less than"},
                                           LabelCase{"OlderThan", OP_LESS, true, "Older than"},
                                           LabelCase{"GreaterThan", OP_GREATER, false, "Greater than"},
                                           LabelCase{"FutureDateMoreThan", OP_GREATER, true, "Future date more than"},
                                           LabelCase{"Equals", OP_EQUALS, true, "Equals"},
                                           LabelCase{"Invalid", OP_INVALID, true, "Invalid"},
                                           LabelCase{"CodeZero", 0, false, ""},
                                           LabelCase{"CodeFive", 5, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct ModeCase
{
    const char* name;
    std::uint32_t flags;
    MatchMode mode;
    const char* label;
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c)
{
    return os << c.name;
}

class MessageRuleMatchMode : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(MessageRuleMatchMode, ModeOfFlagWord)
{
    const auto& c = GetParam();
    // GetMatchMode picks one mode from the flag word: regex wins over wildcards, wildcards win
    // over normal, and a word with no mode bit counts as normal.
    EXPECT_EQ(GetMatchMode(c.flags), c.mode);
    EXPECT_STREQ(GetMatchModeLabel(GetMatchMode(c.flags)), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MessageRuleMatchMode,
    ::testing::Values(ModeCase{"Normal", COND_NORMAL, MatchMode::normal, "Normal"},
                      ModeCase{"Wildcards", COND_WILDCARDS, MatchMode::wildcards, "Wildcards (* ?)"},
                      ModeCase{"Regex", COND_REGEX, MatchMode::regex, "Regular Expression"},
                      ModeCase{"RegexWinsOverWildcards", COND_REGEX | COND_WILDCARDS | COND_NORMAL, MatchMode::regex,
                               "Regular Expression"},
                      ModeCase{"WildcardsWinOverNormal", COND_WILDCARDS | COND_NORMAL, MatchMode::wildcards,
                               "Wildcards (* ?)"},
                      ModeCase{"NoModeBitIsNormal", COND_ENABLED | COND_MATCHCASE, MatchMode::normal, "Normal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageRuleCondition, EnablingSetsOperatorFlagsAndValue)
{
    // {} value-initialises the record to zeros, so the checked fields start from nothing.
    CMessageRule rule{};
    // The flags passed in are kept, and COND_ENABLED is added to them.
    rule.EnableCondition(ERuleCondition::subject, OP_NOTCONTAINS, COND_REGEX, "a|b");
    // For the date condition the last argument goes into m_nDays.
    rule.EnableCondition(ERuleCondition::date, OP_LESS, 0, "", 30);
    EXPECT_EQ(rule.m_nSubjectOp, OP_NOTCONTAINS);
    EXPECT_EQ(rule.m_dwSubjectFlags, COND_REGEX | COND_ENABLED);
    EXPECT_EQ(CRecordText::Read(rule.m_szSubject), "a|b");
    EXPECT_EQ(rule.m_nDateOp, OP_LESS);
    EXPECT_EQ(rule.m_dwDateFlags, COND_ENABLED);
    EXPECT_EQ(rule.m_nDays, 30);

    const CMessageRule before = rule;
    // ERuleCondition::none names no condition, so the call changes no byte of the record.
    rule.EnableCondition(ERuleCondition::none, OP_IS, COND_NORMAL, "x", 5);
    EXPECT_EQ(std::memcmp(&rule, &before, sizeof rule), 0);
}
