#include "filter/RuleEvaluation.h"

#include "filter/AddressLists.h"
#include "filter/FilterContext.h"
#include "filter/FoldCase.h"
#include "filter/TextViews.h"
#include "mail/MailHeader.h"
#include "mail/MimeTextDecoder.h"

#include <cmath>
#include <optional>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The texts of one message as the tests and the lists read them, each in
// its raw and its decoded view (up to a first NUL, and lower-cased or case
// folded where case does not count), each prepared at most once however
// many rules test it.
class CMessageTexts
{
public:
    CMessageTexts(const CMailHeader& header, const CBodySource& bodySource) : m_header(header), m_bodySource(bodySource)
    {
    }

    CTextViews& From() { return Prepared(m_from, m_header.m_strFrom, m_header.m_strFromDecoded); }
    CTextViews& To() { return Prepared(m_to, m_header.m_strTo, m_header.m_strToDecoded); }
    CTextViews& CC() { return Prepared(m_cc, m_header.m_strCC, m_header.m_strCCDecoded); }
    CTextViews& Subject() { return Prepared(m_subject, m_header.m_strSubject, m_header.m_strSubjectDecoded); }

    bool HasBody() const { return m_bodyViews.has_value(); }
    // The part of the message text after its first empty line, read (from
    // the body source when there is one) and decoded on the first call;
    // the literals that scans of it look for are those wanted then.
    CTextViews& Body(const CLiteralSet& literals, const std::vector<bool>& wanted)
    {
        if (m_bodyViews)
            return *m_bodyViews;
        std::string_view raw = m_header.m_text.GetBodyView();
        if (m_bodySource) {
            m_body = m_bodySource();
            raw = *m_body;
        }
        m_bodyViews.emplace(raw, DecodedBody(raw));
        m_bodyViews->Raw().SetLiterals(&literals, wanted);
        m_bodyViews->Decoded().SetLiterals(&literals, wanted);
        return *m_bodyViews;
    }

private:
    static CTextViews& Prepared(std::optional<CTextViews>& prepared, const std::string& raw, const std::string& decoded)
    {
        if (!prepared)
            prepared.emplace(std::string_view(raw), std::string_view(decoded));
        return *prepared;
    }

    // The text a reader sees in the body: without MIME fields an ASCII
    // body is plain text that reads as it is; anything else is decoded.
    // The header part is the whole message's when the header's text holds
    // the whole message, else the header's MIME fields.
    std::string_view DecodedBody(std::string_view raw)
    {
        const bool wholeMessage = !m_bodySource;
        if (raw.empty() || (!HasMimeFields(wholeMessage) && IsAsciiText(raw)))
            return raw;
        const std::string headerPart = wholeMessage ? m_header.m_text.GetHeaderPart() : m_header.m_strMimeFields;
        m_decodedBody = CMimeTextDecoder::Decode(headerPart, raw);
        return *m_decodedBody;
    }

    bool HasMimeFields(bool wholeMessage) const
    {
        if (!wholeMessage)
            return !m_header.m_strMimeFields.empty();
        return !m_header.m_text.GetField("Content-Type").empty() ||
               !m_header.m_text.GetField("Content-Transfer-Encoding").empty();
    }

    const CMailHeader& m_header;
    const CBodySource& m_bodySource;
    std::optional<std::string> m_body;        // the body source's text
    std::optional<std::string> m_decodedBody; // the body decoded, where it reads differently
    std::optional<CTextViews> m_from;
    std::optional<CTextViews> m_to;
    std::optional<CTextViews> m_cc;
    std::optional<CTextViews> m_subject;
    std::optional<CTextViews> m_bodyViews;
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
bool TextHolds(const CFilterContext& context, const std::optional<CTextCondition>& compiled, CTextViews& text,
               std::uint8_t op, std::uint32_t flags, const char (&value)[N])
{
    if (context.IsCaching())
        return compiled->Test(text);
    return CTextCondition(op, flags, CRecordText::Read(value)).Test(text);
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
        CTextViews& from = m_texts.From();
        if (ListContains(from, m_context.GetWhiteList(), m_context.GetFoldedWhiteList()))
            return {};
        if (ListContains(from, m_context.GetBlackList(), m_context.GetFoldedBlackList()))
            return {true, kReasonBlackListed};
        if (FilterListSelects())
            return {true, kReasonFilteredList};
        const auto& rules = m_context.GetCompiledRules();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (RuleMatches(i))
                return {true, CRecordText::Read(rules[i].m_pRule->m_szTitle)};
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
        const CStringArray& folded = m_context.GetFoldedFilterList();
        return ListContains(m_texts.Subject(), keywords, folded) || ListContains(Body(0, true), keywords, folded);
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
        return !Enabled(rule.m_dwBodyFlags) ||
               TextHolds(m_context, compiled.m_body, Body(i, false), rule.m_nBodyOp, rule.m_dwBodyFlags, rule.m_szBody);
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
        CTextViews& cc = m_texts.CC();
        if ((cc.Raw().IsEmpty() && cc.Decoded().IsEmpty()) || !(rule.m_dwToFlags & COND_CC))
            return false;
        return TextHolds(m_context, compiled.m_to, m_texts.CC(), rule.m_nToOp, rule.m_dwToFlags, rule.m_szTo);
    }

    // The body, read when first needed by the filter list (filterList) or
    // by rule fromRule.
    CTextViews& Body(std::size_t fromRule, bool filterList)
    {
        const CLiteralSet& literals = m_context.GetBodyLiterals();
        if (m_texts.HasBody())
            return m_texts.Body(literals, {});
        return m_texts.Body(literals, WantedBodyLiterals(fromRule, filterList));
    }

    // The texts scans of the body look for: those of the tests that may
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
            for (const std::size_t number : m_context.GetFoldedFilterListLiterals())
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
