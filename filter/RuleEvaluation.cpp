#include "filter/RuleEvaluation.h"

#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/SearchText.h"
#include "mail/MailHeader.h"

#include <cmath>
#include <optional>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The texts of one message as the tests and the lists read them (up to a
// first NUL, and lower-cased where case does not count), each prepared at
// most once however many rules test it.
class CMessageTexts
{
public:
    CMessageTexts(const CMailHeader& header, const CBodySource& bodySource, const CLiteralSet& bodyLiterals)
        : m_header(header), m_bodySource(bodySource), m_bodyLiterals(bodyLiterals)
    {
    }

    CSearchText& From() { return Prepared(m_from, m_header.m_strFrom); }
    CSearchText& To() { return Prepared(m_to, m_header.m_strTo); }
    CSearchText& CC() { return Prepared(m_cc, m_header.m_strCC); }
    CSearchText& Subject() { return Prepared(m_subject, m_header.m_strSubject); }
    // The part of the message text after its first empty line.
    CSearchText& Body()
    {
        if (m_bodyText)
            return *m_bodyText;
        if (m_bodySource) {
            m_body = m_bodySource();
            m_bodyText.emplace(*m_body);
        } else {
            m_bodyText.emplace(m_header.m_text.GetBodyView());
        }
        m_bodyText->SetLiterals(&m_bodyLiterals);
        return *m_bodyText;
    }

private:
    static CSearchText& Prepared(std::optional<CSearchText>& prepared, const std::string& text)
    {
        if (!prepared)
            prepared.emplace(text);
        return *prepared;
    }

    const CMailHeader& m_header;
    const CBodySource& m_bodySource;
    const CLiteralSet& m_bodyLiterals;
    std::optional<std::string> m_body; // the body source's text
    std::optional<CSearchText> m_from;
    std::optional<CSearchText> m_to;
    std::optional<CSearchText> m_cc;
    std::optional<CSearchText> m_subject;
    std::optional<CSearchText> m_bodyText;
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

// One enabled text condition on one text: compiled with the rule when the
// context caches, compiled for this test alone otherwise.
template <std::size_t N>
bool TextHolds(const CFilterContext& context, const std::optional<CTextCondition>& compiled, CSearchText& text,
               std::uint8_t op, std::uint32_t flags, const char (&value)[N])
{
    if (context.IsCaching())
        return compiled->Test(text);
    return CTextCondition(op, flags, GetRuleText(value)).Test(text);
}

// TO, and when that fails and the rule says so, the same test on CC.
bool ToHolds(const CFilterContext& context, const CCompiledRule& compiled, CMessageTexts& texts)
{
    const CMessageRule& rule = *compiled.m_pRule;
    if (TextHolds(context, compiled.m_to, texts.To(), rule.m_nToOp, rule.m_dwToFlags, rule.m_szTo))
        return true;
    if (texts.CC().IsEmpty() || !(rule.m_dwToFlags & COND_CC))
        return false;
    return TextHolds(context, compiled.m_to, texts.CC(), rule.m_nToOp, rule.m_dwToFlags, rule.m_szTo);
}

bool Enabled(std::uint32_t flags)
{
    return (flags & COND_ENABLED) != 0;
}

// Whether every enabled condition of the rule holds. The tests have no side
// effects, so they stop at the first that fails, the cheap ones first and
// the body last.
bool RuleMatches(const CFilterContext& context, const CCompiledRule& compiled, const CMailHeader& header,
                 CMessageTexts& texts)
{
    const CMessageRule& rule = *compiled.m_pRule;
    if (Enabled(rule.m_dwSizeFlags) &&
        !CompareSize(static_cast<std::int32_t>(header.m_nSizeKB), rule.m_nSizeOp, rule.m_nSizeKB))
        return false;
    if (Enabled(rule.m_dwDateFlags) && !CompareDate(header.m_date, rule.m_nDateOp, rule.m_nDays, context.GetToday()))
        return false;
    if (Enabled(rule.m_dwFromFlags) &&
        !TextHolds(context, compiled.m_from, texts.From(), rule.m_nFromOp, rule.m_dwFromFlags, rule.m_szFrom))
        return false;
    if (Enabled(rule.m_dwToFlags) && !ToHolds(context, compiled, texts))
        return false;
    if (Enabled(rule.m_dwSubjectFlags) &&
        !TextHolds(context, compiled.m_subject, texts.Subject(), rule.m_nSubjectOp, rule.m_dwSubjectFlags,
                   rule.m_szSubject))
        return false;
    return !Enabled(rule.m_dwBodyFlags) ||
           TextHolds(context, compiled.m_body, texts.Body(), rule.m_nBodyOp, rule.m_dwBodyFlags, rule.m_szBody);
}

bool FilterListSelects(const CFilterContext& context, CMessageTexts& texts)
{
    const CStringArray& keywords = context.GetFilterList();
    if (keywords.empty())
        return false;
    return ListContains(texts.Subject().GetLower(), keywords) || ListContains(texts.Body(), keywords);
}

} // namespace

CMessageVerdict EvaluateMessage(CFilterContext& context, const CMailHeader& header, const CBodySource& bodySource)
{
    CMessageTexts texts(header, bodySource, context.GetBodyLiterals());
    const std::string_view from = texts.From().GetLower();
    if (ListContains(from, context.GetWhiteList()))
        return {};
    if (ListContains(from, context.GetBlackList()))
        return {true, kReasonBlackListed};
    if (FilterListSelects(context, texts))
        return {true, kReasonFilteredList};
    for (const auto& compiled : context.GetCompiledRules()) {
        if (RuleMatches(context, compiled, header, texts))
            return {true, GetRuleText(compiled.m_pRule->m_szTitle)};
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
