#pragma once

#include "storage/RecordText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

struct CAccount;

// Bit of CMessageRule::m_dwRuleFlags.
enum : std::uint32_t { RULE_ACTIVE = 0x01 };

// Bits of a condition's flag word.
enum : std::uint32_t {
    COND_ENABLED = 0x01,
    COND_NORMAL = 0x02,
    COND_WILDCARDS = 0x04,
    COND_REGEX = 0x08,
    COND_MATCHCASE = 0x10,
    COND_CC = 0x40, // TO only: a failed TO test is repeated on CC
};

// Operator codes of the conditions.
enum : std::uint8_t {
    OP_IS = 1,
    OP_ISNOT = 2,
    OP_CONTAINS = 3,
    OP_NOTCONTAINS = 4,
    OP_LESS = 7,    // "Less than" (SIZE), "Older than" (DATE)
    OP_GREATER = 8, // "Greater than" (SIZE), "Future date more than" (DATE)
    OP_EQUALS = 9,
    OP_INVALID = 10,
};

// How a text condition reads its value (the mode bits of its flag word).
enum class MatchMode { normal, wildcards, regex };

// The mode of a flag word: COND_REGEX wins over COND_WILDCARDS, and a word
// with neither is Normal.
MatchMode GetMatchMode(std::uint32_t flags);
// The editor's label of a mode: "Normal", "Wildcards (* ?)", "Regular Expression".
const char* GetMatchModeLabel(MatchMode mode);
// The editor's label of an operator code; codes 7 and 8 read differently on
// the DATE condition. An empty text for a code that does not occur.
const char* GetOperatorLabel(int op, bool dateCondition = false);

// The six conditions of a rule; none names no condition.
enum class ERuleCondition { none, from, to, subject, body, size, date };

// One deletion rule of one account: a fixed 612-byte record, which is also
// its form in the rules database. Texts are zero-terminated in their arrays,
// read and stored with CRecordText.
struct CMessageRule
{
    std::uint32_t m_nAccountId;
    std::uint32_t m_nRuleId;
    char m_szTitle[50];
    std::uint8_t m_reserved0[6];
    std::uint32_t m_dwRuleFlags;
    std::uint8_t m_nFromOp;
    std::uint8_t m_nToOp;
    std::uint8_t m_nSubjectOp;
    std::uint8_t m_nBodyOp;
    std::uint8_t m_nSizeOp;
    std::uint8_t m_nDateOp;
    char m_szFrom[100];
    char m_szTo[100];
    char m_szSubject[100];
    char m_szBody[200];
    std::uint8_t m_reserved1[2];
    std::int32_t m_nSizeKB;
    std::int32_t m_nDays;
    std::uint32_t m_dwFromFlags;
    std::uint32_t m_dwToFlags;
    std::uint32_t m_dwSubjectFlags;
    std::uint32_t m_dwBodyFlags;
    std::uint32_t m_dwSizeFlags;
    std::uint32_t m_dwDateFlags;
    std::uint32_t m_reserved2;

    static constexpr std::int32_t kDefaultSizeKB = 1000;
    static constexpr std::int32_t kDefaultDays = 30;

    // A new rule of the account: zero-filled, numbered with the account's
    // next rule number (its m_nLastRuleId is advanced), Active, FROM, TO and
    // SUBJECT "Contains", SIZE and DATE "Greater than" 1000 KB and 30 days,
    // text modes Normal, nothing enabled, BODY operator 0 until edited.
    static std::unique_ptr<CMessageRule> CreateNew(CAccount& account);
    // As CreateNew, then the FROM, TO and SUBJECT values, the KB and the
    // days copied from the template (a message's row).
    static std::unique_ptr<CMessageRule> CreateFromTemplate(CAccount& account, const CMessageRule& templ);

    // Whether a check tries the rule: Active, with at least one condition
    // enabled.
    bool TakesPart() const;
    // Enables one condition with its operator and flags (COND_ENABLED is
    // added): a text condition takes value (cut to its field), SIZE takes
    // number as KB and DATE as days. ERuleCondition::none changes nothing.
    void EnableCondition(ERuleCondition condition, std::uint8_t op, std::uint32_t flags, std::string_view value,
                         std::int32_t number = 0);
};

// All rules of all accounts, in the order they are tried.
using CRuleList = std::vector<std::unique_ptr<CMessageRule>>;

static_assert(std::is_trivially_copyable_v<CMessageRule> && std::is_standard_layout_v<CMessageRule>);
// Every byte belongs to a field: a rule copied as a whole is copied byte for byte.
static_assert(std::has_unique_object_representations_v<CMessageRule>);
static_assert(sizeof(CMessageRule) == 612);
static_assert(offsetof(CMessageRule, m_nAccountId) == 0);
static_assert(offsetof(CMessageRule, m_nRuleId) == 4);
static_assert(offsetof(CMessageRule, m_szTitle) == 8);
static_assert(offsetof(CMessageRule, m_reserved0) == 58);
static_assert(offsetof(CMessageRule, m_dwRuleFlags) == 64);
static_assert(offsetof(CMessageRule, m_nFromOp) == 68);
static_assert(offsetof(CMessageRule, m_nToOp) == 69);
static_assert(offsetof(CMessageRule, m_nSubjectOp) == 70);
static_assert(offsetof(CMessageRule, m_nBodyOp) == 71);
static_assert(offsetof(CMessageRule, m_nSizeOp) == 72);
static_assert(offsetof(CMessageRule, m_nDateOp) == 73);
static_assert(offsetof(CMessageRule, m_szFrom) == 74);
static_assert(offsetof(CMessageRule, m_szTo) == 174);
static_assert(offsetof(CMessageRule, m_szSubject) == 274);
static_assert(offsetof(CMessageRule, m_szBody) == 374);
static_assert(offsetof(CMessageRule, m_reserved1) == 574);
static_assert(offsetof(CMessageRule, m_nSizeKB) == 576);
static_assert(offsetof(CMessageRule, m_nDays) == 580);
static_assert(offsetof(CMessageRule, m_dwFromFlags) == 584);
static_assert(offsetof(CMessageRule, m_dwToFlags) == 588);
static_assert(offsetof(CMessageRule, m_dwSubjectFlags) == 592);
static_assert(offsetof(CMessageRule, m_dwBodyFlags) == 596);
static_assert(offsetof(CMessageRule, m_dwSizeFlags) == 600);
static_assert(offsetof(CMessageRule, m_dwDateFlags) == 604);
static_assert(offsetof(CMessageRule, m_reserved2) == 608);
