#pragma once

#include "filter/MessageRule.h"
#include "filter/RegexCache.h"
#include "filter/TextFile.h"
#include "platform/DateTime.h"
#include "storage/Account.h"

#include <atomic>
#include <string>

// What one check judges its messages with, built once at its start: a copy
// of the account, the lists the account has switched on, its own copy of the
// account's rules that take part, the day the check counts ages from, and
// the compiled expressions. Used by one thread at a time.
class CFilterContext
{
public:
    // keepRunning (may be null: never cancelled) is read after each rule;
    // once it is false no further rule is tried. today is the date (at
    // 00:00) that DATE conditions count from.
    CFilterContext(const CAccount& account, const CDateTime& today, const std::atomic<bool>* keepRunning = nullptr);

    // Loads the black, white and filter lists whose options are on; a list
    // that is off, or whose file cannot be read, stays empty.
    void LoadLists();
    // Reads the rules database and keeps the rules that apply (SetRules).
    // False when it cannot be read, with the reason in error: no rules then.
    bool LoadRules(std::string& error);
    // Keeps copies of the account's rules that take part (Active, a condition
    // enabled), in the order of rules.
    void SetRules(const CRuleList& rules);
    // Expressions are compiled once per check unless caching is switched
    // off; the judgements are the same either way.
    void SetCaching(bool on) { m_bCaching = on; }

    const CAccount& GetAccount() const { return m_account; }
    const CStringArray& GetBlackList() const { return m_blackList; }
    const CStringArray& GetWhiteList() const { return m_whiteList; }
    const CStringArray& GetFilterList() const { return m_filterList; }
    const CRuleList& GetRules() const { return m_rules; }
    const CDateTime& GetToday() const { return m_today; }
    // False once the check is cancelled.
    bool KeepRunning() const;
    // The cache for the expressions; null when caching is off.
    CRegexCache* GetCache() { return m_bCaching ? &m_cache : nullptr; }

private:
    CAccount m_account;
    CDateTime m_today;
    const std::atomic<bool>* m_pbKeepRunning;
    CStringArray m_blackList;
    CStringArray m_whiteList;
    CStringArray m_filterList;
    CRuleList m_rules;
    CRegexCache m_cache;
    bool m_bCaching = true;
};
