/*
 * Turns CRuleOutline entries into new CMessageRule objects for an account, one per outline and in
 * order. Each rule gets its outline's title, and all three condition slots are passed to
 * EnableCondition.
 */
#include "bench/RuleOutline.h"

#include "storage/Account.h"

CRuleList MakeOutlinedRules(CAccount& account, std::span<const CRuleOutline> outlines)
{
    CRuleList rules;
    for (const CRuleOutline& outline : outlines) {
        auto rule = CMessageRule::CreateNew(account);
        CRecordText::StoreZeroFilled(rule->m_szTitle, outline.title);
        for (const CRuleOutline::Condition& condition : outline.conditions)
            rule->EnableCondition(condition.field, condition.op, condition.flags, condition.value, condition.number);
        rules.push_back(std::move(rule));
    }
    return rules;
}
