#include "filter/RuleEvaluation.h"

#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/PatternMatch.h"
#include "mail/MailHeader.h"

#include <cmath>
#include <optional>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The body of one message, taken from its text once, when a test first
// needs it.
class CBodyText
{
public:
    explicit CBodyText(const CMailHeader& header) : m_header(header) {}

    const std::string& Get()
    {
        if (!m_body)
            m_body = m_header.m_text.GetBody();
        return *m_body;
    }

private:
    const CMailHeader& m_header;
    std::optional<std::string> m_body;
};

// A date value as a plain count of days: before 30 December 1899 the stored
// value is the day, negative, and the time of day as a positive fraction.
double LinearDays(const CDateTime& date)
{
    const double whole = std::trunc(date.GetDays());
    return whole + std::fabs(date.GetDays() - whole);
}

// Whole days from date to today, cut toward zero. The difference is first
// rounded to the second, so that a date at midnight never lands a hair short
// of a whole day.
std::int64_t AgeInDays(const CDateTime& date, const CDateTime& today)
{
    const double difference = LinearDays(today) - LinearDays(date);
    const auto seconds = std::llround(difference * static_cast<double>(kSecondsPerDay));
    return seconds / kSecondsPerDay;
}

bool TextCondition(CFilterContext& context, const std::string& text, int op, std::uint32_t flags,
                   std::string value)
{
    return MatchText(text, op, flags, std::move(value), context.GetCache());
}

// TO, and when that fails and the rule says so, the same test on CC.
bool ToCondition(CFilterContext& context, const CMessageRule& rule, const CMailHeader& header)
{
    const std::string value = GetRuleText(rule.m_szTo);
    if (TextCondition(context, header.m_strTo, rule.m_nToOp, rule.m_dwToFlags, value))
        return true;
    if (header.m_strCC.empty() || !(rule.m_dwToFlags & COND_CC))
        return false;
    return TextCondition(context, header.m_strCC, rule.m_nToOp, rule.m_dwToFlags, value);
}

bool Enabled(std::uint32_t flags)
{
    return (flags & COND_ENABLED) != 0;
}

// Whether every enabled condition of the rule holds. The tests have no side
// effects, so they stop at the first that fails, the cheap ones first and
// the body last.
bool RuleMatches(CFilterContext& context, const CMessageRule& rule, const CMailHeader& header,
                 CBodyText& body)
{
    if (Enabled(rule.m_dwSizeFlags) &&
        !CompareSize(static_cast<std::int32_t>(header.m_nSizeKB), rule.m_nSizeOp, rule.m_nSizeKB))
        return false;
    if (Enabled(rule.m_dwDateFlags) && !CompareDate(header.m_date, rule.m_nDateOp, rule.m_nDays, context.GetToday()))
        return false;
    if (Enabled(rule.m_dwFromFlags) &&
        !TextCondition(context, header.m_strFrom, rule.m_nFromOp, rule.m_dwFromFlags, GetRuleText(rule.m_szFrom)))
        return false;
    if (Enabled(rule.m_dwToFlags) && !ToCondition(context, rule, header))
        return false;
    if (Enabled(rule.m_dwSubjectFlags) &&
        !TextCondition(context, header.m_strSubject, rule.m_nSubjectOp, rule.m_dwSubjectFlags,
                       GetRuleText(rule.m_szSubject)))
        return false;
    return !Enabled(rule.m_dwBodyFlags) ||
           TextCondition(context, body.Get(), rule.m_nBodyOp, rule.m_dwBodyFlags, GetRuleText(rule.m_szBody));
}

bool FilterListSelects(const CFilterContext& context, const CMailHeader& header, CBodyText& body)
{
    const CStringArray& keywords = context.GetFilterList();
    if (keywords.empty())
        return false;
    return ListContains(LowerCase(header.m_strSubject), keywords) ||
           ListContains(LowerCase(body.Get()), keywords);
}

} // namespace

CMessageVerdict EvaluateMessage(CFilterContext& context, const CMailHeader& header)
{
    const std::string from = LowerCase(header.m_strFrom);
    if (ListContains(from, context.GetWhiteList()))
        return {};
    if (ListContains(from, context.GetBlackList()))
        return {true, kReasonBlackListed};
    CBodyText body(header);
    if (FilterListSelects(context, header, body))
        return {true, kReasonFilteredList};
    for (const auto& rule : context.GetRules()) {
        if (RuleMatches(context, *rule, header, body))
            return {true, GetRuleText(rule->m_szTitle)};
        if (!context.KeepRunning())
            break;
    }
    return {};
}

bool CompareSize(std::int32_t sizeKB, int op, std::int32_t valueKB)
{
    switch (op) {
    case OP_LESS:
        return sizeKB < valueKB;
    case OP_GREATER:
        return sizeKB > valueKB;
    case OP_EQUALS:
        return sizeKB == valueKB;
    default:
        return false;
    }
}

CDateTime GetToday()
{
    return CDateTime(std::floor(CDateTime::Now().GetDays()), CDateTime::valid);
}

bool CompareDate(const CDateTime& date, int op, std::int32_t days, const CDateTime& today)
{
    if (!date.IsValid())
        return op == OP_INVALID;
    const std::int64_t age = AgeInDays(date, today);
    switch (op) {
    case OP_LESS:
        return age > 0 && age > days;
    case OP_GREATER:
        return age < 0 && -age > days;
    case OP_EQUALS:
        return age == 0;
    default:
        return false;
    }
}
