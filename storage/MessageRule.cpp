/*
 * Builds and edits deletion rules and supplies the editor's labels for their modes and operators.
 * A new rule starts zero-filled and takes its number from its account, and CreateFromTemplate
 * copies some values into such a rule. EnableCondition switches a single condition on by writing
 * an operator, a flag word and a value. TakesPart reads the same flag words back to decide whether
 * a check tries the rule.
 */
#include "storage/MessageRule.h"

#include "storage/Account.h"

#include <cstring>

MatchMode GetMatchMode(std::uint32_t flags)
{
    // Regex is tested first, so a word with both bits set (0x0C) is a regex.
    if (flags & COND_REGEX)
        return MatchMode::regex;
    if (flags & COND_WILDCARDS)
        return MatchMode::wildcards;
    return MatchMode::normal;
}

const char* GetMatchModeLabel(MatchMode mode)
{
    switch (mode) {
    case MatchMode::normal:
        return "Normal";
    case MatchMode::wildcards:
        return "Wildcards (* ?)";
    case MatchMode::regex:
        return "Regular Expression";
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return "";
}

const char* GetOperatorLabel(int op, bool dateCondition)
{
    switch (op) {
    case OP_IS:
        return "Is";
    case OP_ISNOT:
        return "Is not";
    case OP_CONTAINS:
        return "Contains";
    case OP_NOTCONTAINS:
        return "Does not contain";
    case OP_LESS:
        return dateCondition ? "Older than" : "Less than";
    case OP_GREATER:
        return dateCondition ? "Future date more than" : "Greater than";
    case OP_EQUALS:
        return "Equals";
    case OP_INVALID:
        return "Invalid";
    // Codes 0, 5 and 6, among others, get no label.
    default:
        return "";
    }
}

std::unique_ptr<CMessageRule> CMessageRule::CreateNew(CAccount& account)
{
    auto rule = std::make_unique<CMessageRule>();
    // Zeroing sets every byte first, the reserved bytes and the BODY operator included, since only
    // some fields are assigned below.
    std::memset(rule.get(), 0, sizeof(CMessageRule));
    rule->m_nAccountId = account.m_nAccountId;
    // Pre-increment: an account whose m_nLastRuleId is 4 gets rule 5 and is left at 5.
    rule->m_nRuleId = ++account.m_nLastRuleId;
    rule->m_dwRuleFlags = RULE_ACTIVE;
    rule->m_nFromOp = OP_CONTAINS;
    rule->m_nToOp = OP_CONTAINS;
    rule->m_nSubjectOp = OP_CONTAINS;
    rule->m_nSizeOp = OP_GREATER;
    rule->m_nDateOp = OP_GREATER;
    rule->m_nSizeKB = kDefaultSizeKB;
    rule->m_nDays = kDefaultDays;
    // COND_NORMAL without COND_ENABLED sets the text mode but leaves each condition off, so
    // TakesPart stays false until a condition is enabled.
    rule->m_dwFromFlags = COND_NORMAL;
    rule->m_dwToFlags = COND_NORMAL;
    rule->m_dwSubjectFlags = COND_NORMAL;
    rule->m_dwBodyFlags = COND_NORMAL;
    return rule;
}

std::unique_ptr<CMessageRule> CMessageRule::CreateFromTemplate(CAccount& account, const CMessageRule& templ)
{
    auto rule = CreateNew(account);
    // Only the three texts and the two numbers come from the template; its title, operators and
    // flags are not copied.
    CRecordText::StoreZeroFilled(rule->m_szFrom, CRecordText::Read(templ.m_szFrom));
    CRecordText::StoreZeroFilled(rule->m_szTo, CRecordText::Read(templ.m_szTo));
    CRecordText::StoreZeroFilled(rule->m_szSubject, CRecordText::Read(templ.m_szSubject));
    rule->m_nSizeKB = templ.m_nSizeKB;
    rule->m_nDays = templ.m_nDays;
    return rule;
}

bool CMessageRule::TakesPart() const
{
    const std::uint32_t enabled =
        (m_dwFromFlags | m_dwToFlags | m_dwSubjectFlags | m_dwBodyFlags | m_dwSizeFlags | m_dwDateFlags) & COND_ENABLED;
    return (m_dwRuleFlags & RULE_ACTIVE) && enabled != 0;
}

void CMessageRule::EnableCondition(ERuleCondition condition, std::uint8_t op, std::uint32_t flags,
                                   std::string_view value, std::int32_t number)
{
    const auto enable = [op, flags](std::uint8_t& fieldOp, std::uint32_t& fieldFlags) {
        fieldOp = op;
        // The flag word is replaced, not merged, so earlier mode bits are dropped unless flags
        // carries them.
        fieldFlags = flags | COND_ENABLED;
    };
    switch (condition) {
    case ERuleCondition::from:
        enable(m_nFromOp, m_dwFromFlags);
        return CRecordText::StoreZeroFilled(m_szFrom, value);
    case ERuleCondition::to:
        enable(m_nToOp, m_dwToFlags);
        return CRecordText::StoreZeroFilled(m_szTo, value);
    case ERuleCondition::subject:
        enable(m_nSubjectOp, m_dwSubjectFlags);
        return CRecordText::StoreZeroFilled(m_szSubject, value);
    case ERuleCondition::body:
        enable(m_nBodyOp, m_dwBodyFlags);
        return CRecordText::StoreZeroFilled(m_szBody, value);
    case ERuleCondition::size:
        enable(m_nSizeOp, m_dwSizeFlags);
        // For SIZE and DATE, value is ignored and only number is stored.
        m_nSizeKB = number;
        return;
    case ERuleCondition::date:
        enable(m_nDateOp, m_dwDateFlags);
        m_nDays = number;
        return;
    case ERuleCondition::none:
        return;
    }
}
