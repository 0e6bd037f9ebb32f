#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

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

// One deletion rule of one account: a fixed 612-byte record, which is also
// its form in the rules database. Texts are zero-terminated in their arrays.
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
};

// All rules of all accounts, in the order they are tried.
using CRuleList = std::vector<std::unique_ptr<CMessageRule>>;

static_assert(std::is_trivially_copyable_v<CMessageRule> && std::is_standard_layout_v<CMessageRule>);
static_assert(sizeof(CMessageRule) == 612);
static_assert(offsetof(CMessageRule, m_szTitle) == 8);
static_assert(offsetof(CMessageRule, m_reserved0) == 58);
static_assert(offsetof(CMessageRule, m_dwRuleFlags) == 64);
static_assert(offsetof(CMessageRule, m_nFromOp) == 68);
static_assert(offsetof(CMessageRule, m_nDateOp) == 73);
static_assert(offsetof(CMessageRule, m_szFrom) == 74);
static_assert(offsetof(CMessageRule, m_szTo) == 174);
static_assert(offsetof(CMessageRule, m_szSubject) == 274);
static_assert(offsetof(CMessageRule, m_szBody) == 374);
static_assert(offsetof(CMessageRule, m_reserved1) == 574);
static_assert(offsetof(CMessageRule, m_nSizeKB) == 576);
static_assert(offsetof(CMessageRule, m_nDays) == 580);
static_assert(offsetof(CMessageRule, m_dwFromFlags) == 584);
static_assert(offsetof(CMessageRule, m_dwBodyFlags) == 596);
static_assert(offsetof(CMessageRule, m_dwDateFlags) == 604);
static_assert(offsetof(CMessageRule, m_reserved2) == 608);
