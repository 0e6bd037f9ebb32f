#include "engine/LookAheadJudge.h"

#include "mail/MailHeader.h"

#include <algorithm>
#include <string>

namespace {

// How far ahead of the message in turn messages are judged: about as far as
// the window of commands reaches, so that progress still moves in steps.
constexpr std::size_t kJudgeAhead = 128;

} // namespace

CLookAheadJudge::CLookAheadJudge(CMailbox& mailbox, CFilterContext& context)
    : m_mailbox(mailbox), m_context(context), m_bAhead(mailbox.CanAskAhead())
{
    if (m_bAhead)
        m_verdicts.resize(mailbox.GetHeaders().size());
}

CMessageVerdict CLookAheadJudge::Judge(std::size_t position, const CBodySource& bodySource)
{
    const CMailHeader& header = *m_mailbox.GetHeaders()[position];
    if (!m_bAhead)
        return EvaluateMessage(m_context, header, bodySource);
    AskAhead(position);
    if (m_verdicts[position])
        return std::move(*m_verdicts[position]);
    return EvaluateMessage(m_context, header, bodySource);
}

void CLookAheadJudge::AskAhead(std::size_t position)
{
    const auto& headers = m_mailbox.GetHeaders();
    if (m_nNext < position) {
        // Judged in turn already: what was known of them no longer matters.
        m_nNext = position;
        m_bWaitingForRoom = false;
    }
    const std::size_t end = std::min(headers.size(), position + kJudgeAhead);
    while (m_nNext < end) {
        const CMailHeader& header = *headers[m_nNext];
        if (!m_bWaitingForRoom) {
            // Until judging first reads the body, it has read the header
            // alone: whether it reads the body is known without it.
            bool readsBody = false;
            CMessageVerdict verdict = EvaluateMessage(m_context, header, [&readsBody] {
                readsBody = true;
                return std::string();
            });
            if (!readsBody) {
                m_verdicts[m_nNext++] = std::move(verdict);
                continue;
            }
            m_bWaitingForRoom = true;
        }
        if (!m_mailbox.AskTextAhead(header.m_nIndex))
            return;
        m_bWaitingForRoom = false;
        ++m_nNext;
    }
}
