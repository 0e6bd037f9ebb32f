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
    CMessageTexts(const CMailHeader& header, const CBodySource& bodySource)
        : m_header(header), m_bodySource(bodySource)
    {
    }

    CSearchText& From() { return Prepared(m_from, m_header.m_strFrom); }
    CSearchText& To() { return Prepared(m_to, m_header.m_strTo); }
    CSearchText& CC() { return Prepared(m_cc, m_header.m_strCC); }
    CSearchText& Subject() { return Prepared(m_subject, m_header.m_strSubject); }

    bool HasBody() const { return m_bodyText.has_value(); }
    // The part of the message text after its first empty line, read (from
    // the body source when there is one) on the first call; the literals
    // that a scan of it looks for are those wanted then.
    CSearchText& Body(const CLiteralSet& literals, std::vector<bool> wanted)
    {
        if (m_bodyText)
            return *m_bodyText;
        if (m_bodySource) {
            m_body = m_bodySource();
            m_bodyText.emplace(*m_body);
        } else {
            m_bodyText.emplace(m_header.m_text.GetBodyView());
        }
        m_bodyText->SetLiterals(&literals, std::move(wanted));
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

bool Enabled(std::uint32_t flags)
{
    return (flags & COND_ENABLED) != 0;
}

// Whether a condition of the rule reads the message's header: FROM, TO (or
// CC), SUBJECT and DATE do; SIZE comes from the listing, BODY from the body.
bool UsesHeader(const CMessageRule& rule)
{
    return Enabled(rule.m_dwFromFlags) || Enabled(rule.m_dwToFlags) || Enabled(rule.m_dwSubjectFlags) ||
           Enabled(rule.m_dwDateFlags);
}

// The judgement of one message by the lists and the rules of a context.
class CMessageJudge
{
public:
    CMessageJudge(CFilterContext& context, const CMailHeader& header, const CBodySource& bodySource)
        : m_context(context), m_header(header), m_texts(header, bodySource),
          m_headersHold(context.GetCompiledRules().size(), kUnknown)
    {
    }

    CMessageVerdict Judge()
    {
        const std::string_view from = m_texts.From().GetLower();
        if (ListContains(from, m_context.GetWhiteList()))
            return {};
        if (ListContains(from, m_context.GetBlackList()))
            return {true, kReasonBlackListed};
        if (FilterListSelects())
            return {true, kReasonFilteredList};
        const auto& rules = m_context.GetCompiledRules();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (RuleMatches(i))
                return {true, GetRuleText(rules[i].m_pRule->m_szTitle)};
            if (!m_context.KeepRunning())
                break;
        }
        return {};
    }

private:
    static constexpr signed char kUnknown = -1;

    bool FilterListSelects()
    {
        const CStringArray& keywords = m_context.GetFilterList();
        if (keywords.empty())
            return false;
        return ListContains(m_texts.Subject().GetLower(), keywords) || ListContains(Body(0, true), keywords);
    }

    // Whether every enabled condition of the rule holds. The tests have no
    // side effects, so they stop at the first that fails, the cheap ones
    // first and the body last.
    bool RuleMatches(std::size_t i)
    {
        if (!HeadersHold(i))
            return false;
        const CCompiledRule& compiled = m_context.GetCompiledRules()[i];
        const CMessageRule& rule = *compiled.m_pRule;
        return !Enabled(rule.m_dwBodyFlags) || TextHolds(m_context, compiled.m_body, Body(i, false),
                                                         rule.m_nBodyOp, rule.m_dwBodyFlags, rule.m_szBody);
    }

    // Whether the rule's enabled conditions other than BODY hold; worked
    // out once per rule.
    bool HeadersHold(std::size_t i)
    {
        if (m_headersHold[i] == kUnknown)
            m_headersHold[i] = HeadersHoldNow(m_context.GetCompiledRules()[i]) ? 1 : 0;
        return m_headersHold[i] == 1;
    }

    bool HeadersHoldNow(const CCompiledRule& compiled)
    {
        const CMessageRule& rule = *compiled.m_pRule;
        if (!m_header.m_bHeaderRead && UsesHeader(rule))
            return false;
        if (Enabled(rule.m_dwSizeFlags) &&
            !CompareSize(static_cast<std::int32_t>(m_header.m_nSizeKB), rule.m_nSizeOp, rule.m_nSizeKB))
            return false;
        if (Enabled(rule.m_dwDateFlags) &&
            !CompareDate(m_header.m_date, rule.m_nDateOp, rule.m_nDays, m_context.GetToday()))
            return false;
        if (Enabled(rule.m_dwFromFlags) &&
            !TextHolds(m_context, compiled.m_from, m_texts.From(), rule.m_nFromOp, rule.m_dwFromFlags, rule.m_szFrom))
            return false;
        if (Enabled(rule.m_dwToFlags) && !ToHolds(compiled))
            return false;
        return !Enabled(rule.m_dwSubjectFlags) || TextHolds(m_context, compiled.m_subject, m_texts.Subject(),
                                                            rule.m_nSubjectOp, rule.m_dwSubjectFlags, rule.m_szSubject);
    }

    // TO, and when that fails and the rule says so, the same test on CC.
    bool ToHolds(const CCompiledRule& compiled)
    {
        const CMessageRule& rule = *compiled.m_pRule;
        if (TextHolds(m_context, compiled.m_to, m_texts.To(), rule.m_nToOp, rule.m_dwToFlags, rule.m_szTo))
            return true;
        if (m_texts.CC().IsEmpty() || !(rule.m_dwToFlags & COND_CC))
            return false;
        return TextHolds(m_context, compiled.m_to, m_texts.CC(), rule.m_nToOp, rule.m_dwToFlags, rule.m_szTo);
    }

    // The body, read when first needed by the filter list (filterList) or
    // by rule fromRule.
    CSearchText& Body(std::size_t fromRule, bool filterList)
    {
        const CLiteralSet& literals = m_context.GetBodyLiterals();
        if (m_texts.HasBody())
            return m_texts.Body(literals, {});
        return m_texts.Body(literals, WantedBodyLiterals(fromRule, filterList));
    }

    // The texts a scan of the body looks for: those of the tests that may
    // still read it (the filter list's entries, the body conditions of the
    // rules from fromRule on whose other conditions hold). Any other text
    // asked about is searched on its own, so this choice only decides the
    // speed.
    std::vector<bool> WantedBodyLiterals(std::size_t fromRule, bool filterList)
    {
        std::vector<bool> wanted(m_context.GetBodyLiterals().GetSize(), false);
        if (filterList) {
            for (const std::size_t number : m_context.GetFilterListLiterals())
                wanted[number] = true;
        }
        const auto& rules = m_context.GetCompiledRules();
        for (std::size_t i = fromRule; i < rules.size(); ++i) {
            if (rules[i].m_bodyLiterals.empty() || !HeadersHold(i))
                continue;
            for (const std::size_t number : rules[i].m_bodyLiterals)
                wanted[number] = true;
        }
        return wanted;
    }

    CFilterContext& m_context;
    const CMailHeader& m_header;
    CMessageTexts m_texts;
    std::vector<signed char> m_headersHold; // per rule: 1, 0 or kUnknown
};

} // namespace

CMessageVerdict EvaluateMessage(CFilterContext& context, const CMailHeader& header, const CBodySource& bodySource)
{
    return CMessageJudge(context, header, bodySource).Judge();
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
