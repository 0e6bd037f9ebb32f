#include "filter/FilterContext.h"

#include "filter/AddressLists.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"

CFilterContext::CFilterContext(const CAccount& account, const CDateTime& today,
                               const std::atomic<bool>* keepRunning)
    : m_account(account), m_today(today), m_pbKeepRunning(keepRunning)
{
}

void CFilterContext::LoadLists()
{
    const auto load = [this](char kind, CStringArray& list) {
        list.clear();
        if (m_account.m_dwOptions & GetListOption(kind))
            LoadList(kind, m_account.m_nAccountId, list);
    };
    load(kBlackList, m_blackList);
    load(kWhiteList, m_whiteList);
    load(kFilterList, m_filterList);
}

bool CFilterContext::LoadRules(std::string& error)
{
    CRuleList all;
    const bool loaded = TransferRules(all, DB_LOAD, error);
    SetRules(all);
    return loaded;
}

void CFilterContext::SetRules(const CRuleList& rules)
{
    m_rules.clear();
    for (const auto& rule : rules) {
        if (rule->m_nAccountId == m_account.m_nAccountId && rule->TakesPart())
            m_rules.push_back(std::make_unique<CMessageRule>(*rule));
    }
}

bool CFilterContext::KeepRunning() const
{
    return m_pbKeepRunning == nullptr || m_pbKeepRunning->load();
}
