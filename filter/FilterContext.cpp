/*
 * Builds the state one check judges messages with: the lists the account switches on, case-folded
 * copies kept only where folding changes them, copies of the account's participating rules with
 * their enabled text conditions compiled, and one literal set of every plain text the filter list
 * and body conditions need. LoadLists and SetRules (or LoadRules) may run in either order, because
 * each ends by rebuilding the literal set from the current lists and rules.
 */
#include "filter/FilterContext.h"

#include "filter/AddressLists.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"

namespace {

// N lets CRecordText::Read take the rule's fixed-size text field whole. A disabled condition
// yields none, so it costs nothing later.
template <std::size_t N>
std::optional<CTextCondition> CompileCondition(std::uint8_t op, std::uint32_t flags, const char (&value)[N])
{
    if (!(flags & COND_ENABLED))
        return std::nullopt;
    return CTextCondition(op, flags, CRecordText::Read(value));
}

// The list case folded; none where folding changes no entry.
std::optional<CStringArray> FoldedList(const CStringArray& list)
{
    CStringArray folded = FoldList(list);
    // None avoids keeping a second identical copy; the folded getters then hand out the list
    // itself.
    if (folded == list)
        return std::nullopt;
    return folded;
}

CCompiledRule Compile(const CMessageRule& rule)
{
    CCompiledRule compiled;
    compiled.m_pRule = &rule;
    compiled.m_from = CompileCondition(rule.m_nFromOp, rule.m_dwFromFlags, rule.m_szFrom);
    compiled.m_to = CompileCondition(rule.m_nToOp, rule.m_dwToFlags, rule.m_szTo);
    compiled.m_subject = CompileCondition(rule.m_nSubjectOp, rule.m_dwSubjectFlags, rule.m_szSubject);
    compiled.m_body = CompileCondition(rule.m_nBodyOp, rule.m_dwBodyFlags, rule.m_szBody);
    return compiled;
}

} // namespace

CFilterContext::CFilterContext(const CAccount& account, const CDateTime& today, const std::atomic<bool>* keepRunning)
    : m_account(account), m_today(today), m_pbKeepRunning(keepRunning)
{
}

void CFilterContext::LoadLists()
{
    // Clearing first means a reload with the option now off leaves the list empty, not stale.
    const auto load = [this](char kind, CStringArray& list) {
        list.clear();
        if (m_account.m_dwOptions & GetListOption(kind))
            LoadList(kind, m_account.m_nAccountId, list);
    };
    load(kBlackList, m_blackList);
    load(kWhiteList, m_whiteList);
    load(kFilterList, m_filterList);
    m_foldedBlackList = FoldedList(m_blackList);
    m_foldedWhiteList = FoldedList(m_whiteList);
    m_foldedFilterList = FoldedList(m_filterList);
    CollectBodyLiterals();
}

bool CFilterContext::LoadRules(std::string& error)
{
    // SetRules runs even when reading fails, so any earlier rules are replaced by whatever all
    // holds.
    CRuleList all;
    const bool loaded = TransferRules(all, DB_LOAD, error);
    SetRules(all);
    return loaded;
}

void CFilterContext::SetRules(const CRuleList& rules)
{
    m_rules.clear();
    m_compiled.clear();
    for (const auto& rule : rules) {
        if (rule->m_nAccountId == m_account.m_nAccountId && rule->TakesPart())
            m_rules.push_back(std::make_unique<CMessageRule>(*rule));
    }
    // Each compiled entry points at a rule owned through unique_ptr, so its address stays put as
    // m_rules grows; both vectors are cleared together above.
    for (const auto& rule : m_rules)
        m_compiled.push_back(Compile(*rule));
    CollectBodyLiterals();
}

void CFilterContext::CollectBodyLiterals()
{
    std::vector<CLiteralSet::CEntry> entries;
    // Filter entries always go in ignoring case. Where folding changes nothing, the folded getter
    // returns the same list, so each entry is offered twice.
    for (const std::string& keyword : m_filterList)
        entries.emplace_back(keyword, true);
    for (const std::string& keyword : GetFoldedFilterList())
        entries.emplace_back(keyword, true);
    for (const CCompiledRule& compiled : m_compiled) {
        if (!compiled.m_body)
            continue;
        const CPattern& pattern = compiled.m_body->GetPattern();
        for (const std::string& required : pattern.GetRequiredTexts())
            entries.emplace_back(required, pattern.IgnoresCase());
    }
    m_bodyLiterals = CLiteralSet(entries);

    // Texts the set does not find are dropped: texts {"a","b"} with only "a" found as number 3
    // give {3}.
    const auto numbersOf = [this](const std::vector<std::string>& texts, bool ignoreCase) {
        std::vector<std::size_t> numbers;
        for (const std::string& text : texts) {
            if (const auto number = m_bodyLiterals.Find(text, ignoreCase))
                numbers.push_back(*number);
        }
        return numbers;
    };
    m_filterListLiterals = numbersOf(m_filterList, true);
    m_foldedFilterListLiterals = numbersOf(GetFoldedFilterList(), true);
    for (CCompiledRule& compiled : m_compiled) {
        compiled.m_bodyLiterals.clear();
        if (compiled.m_body) {
            const CPattern& pattern = compiled.m_body->GetPattern();
            compiled.m_bodyLiterals = numbersOf(pattern.GetRequiredTexts(), pattern.IgnoresCase());
        }
    }
}

bool CFilterContext::KeepRunning() const
{
    return m_pbKeepRunning == nullptr || m_pbKeepRunning->load();
}
