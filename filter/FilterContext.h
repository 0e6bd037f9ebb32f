#pragma once

#include "filter/LiteralSet.h"
#include "filter/TextCondition.h"
#include "filter/TextFile.h"
#include "platform/DateTime.h"
#include "storage/Account.h"
#include "storage/MessageRule.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

// The text conditions of one rule, compiled once; none where a condition is
// not enabled.
struct CCompiledRule
{
    const CMessageRule* m_pRule = nullptr;
    std::optional<CTextCondition> m_from;
    std::optional<CTextCondition> m_to;
    std::optional<CTextCondition> m_subject;
    std::optional<CTextCondition> m_body;
    // The numbers in the context's body literals of the texts that the
    // body condition needs.
    std::vector<std::size_t> m_bodyLiterals;
};

// What one check judges its messages with, built once at its start: a copy
// of the account, the lists the account has switched on, its own copy of the
// account's rules that take part with their text conditions compiled, and
// the day the check counts ages from. Used by one thread at a time.
class CFilterContext
{
public:
    // keepRunning (may be null: never cancelled) is read after each rule;
    // once it is false no further rule is tried. today is the date (at
    // 00:00) that DATE conditions count from.
    CFilterContext(const CAccount& account, const CDateTime& today, const std::atomic<bool>* keepRunning = nullptr);
    CFilterContext(const CFilterContext&) = delete;
    CFilterContext& operator=(const CFilterContext&) = delete;

    // Loads the black, white and filter lists whose options are on; a list
    // that is off, or whose file cannot be read, stays empty.
    void LoadLists();
    // Reads the rules database and keeps the rules that apply (SetRules).
    // False when it cannot be read, with the reason in error: no rules then.
    bool LoadRules(std::string& error);
    // Keeps copies of the account's rules that take part (Active, a condition
    // enabled), in the order of rules, and compiles their text conditions.
    void SetRules(const CRuleList& rules);
    // With caching off, every text test compiles its value anew instead of
    // using the compiled conditions; the judgements are the same.
    void SetCaching(bool on) { m_bCaching = on; }

    const CAccount& GetAccount() const { return m_account; }
    const CStringArray& GetBlackList() const { return m_blackList; }
    const CStringArray& GetWhiteList() const { return m_whiteList; }
    const CStringArray& GetFilterList() const { return m_filterList; }
    // The same lists case folded (FoldList), for the decoded texts; the
    // list itself where folding changes none of its entries.
    const CStringArray& GetFoldedBlackList() const { return m_foldedBlackList ? *m_foldedBlackList : m_blackList; }
    const CStringArray& GetFoldedWhiteList() const { return m_foldedWhiteList ? *m_foldedWhiteList : m_whiteList; }
    const CStringArray& GetFoldedFilterList() const { return m_foldedFilterList ? *m_foldedFilterList : m_filterList; }
    const CRuleList& GetRules() const { return m_rules; }
    // The rules in the same order, with their compiled text conditions.
    const std::vector<CCompiledRule>& GetCompiledRules() const { return m_compiled; }
    // The plain texts that the filter list and the body conditions look
    // for in a body, for finding them all in one pass over it.
    const CLiteralSet& GetBodyLiterals() const { return m_bodyLiterals; }
    // The numbers there of the filter list's entries, and of its folded
    // entries.
    const std::vector<std::size_t>& GetFilterListLiterals() const { return m_filterListLiterals; }
    const std::vector<std::size_t>& GetFoldedFilterListLiterals() const { return m_foldedFilterListLiterals; }
    const CDateTime& GetToday() const { return m_today; }
    bool IsCaching() const { return m_bCaching; }
    // False once the check is cancelled.
    bool KeepRunning() const;

private:
    void CollectBodyLiterals();

    CAccount m_account;
    CDateTime m_today;
    const std::atomic<bool>* m_pbKeepRunning;
    CStringArray m_blackList;
    CStringArray m_whiteList;
    CStringArray m_filterList;
    std::optional<CStringArray> m_foldedBlackList; // none: the same as the list
    std::optional<CStringArray> m_foldedWhiteList;
    std::optional<CStringArray> m_foldedFilterList;
    CRuleList m_rules;
    std::vector<CCompiledRule> m_compiled;
    CLiteralSet m_bodyLiterals;
    std::vector<std::size_t> m_filterListLiterals;
    std::vector<std::size_t> m_foldedFilterListLiterals;
    bool m_bCaching = true;
};
