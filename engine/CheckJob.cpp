/*
 * Runs one listing or one check as a self-deleting pool job, reporting its course as progress
 * notes. A mailbox already in the parameters means a listing of the manual session, which is
 * fetched and listed here. Otherwise RunCheck does the whole check, and the job reports the
 * disconnect.
 */
#include "engine/CheckJob.h"

#include "engine/AccountCheck.h"
#include "engine/MessageListFill.h"
#include "mail/FetchMode.h"
#include "platform/ShowableText.h"
#include "storage/RecordText.h"

namespace {

std::string Title(const CAccount& account)
{
    return CRecordText::Read(account.m_szTitle);
}

} // namespace

void CCheckJob::SendSessionEvent(int event) const
{
    m_params->Send(CProgressNote::Make(PN_SESSION_EVENT, event, 0, Title(*m_params->m_pAccount)));
}

void CCheckJob::ReportFailedListing() const
{
    const CMailbox& mailbox = *m_params->m_pMailbox;
    if (!mailbox.HasFailed() || !m_params->KeepRunning() || m_params->m_pReceiver == nullptr)
        return;
    const std::string text = "Message listing for '" + Title(*m_params->m_pAccount) +
                             "' failed: " + ShowableText(mailbox.GetError(), kReplyTextLimit);
    m_params->m_pReceiver->ReportFailure(text);
    m_params->Send(CProgressNote::Make(PN_LOG_TEXT, 0, 0, text + "\n"));
}

void CCheckJob::Run(std::uint32_t)
{
    CJobParams& params = *m_params;
    SendSessionEvent(PN_EVENT_CONNECTED);
    if (params.m_pCancellation != nullptr)
        params.m_pCancellation->JobStarted();
    if (params.m_pMailbox != nullptr) {
        params.m_pMailbox->FetchAllHeaders(params.m_bQuiet ? CFetchMode::kWithBodies : CFetchMode::kHeadersOnly);
        FillMessageList(params);
        ReportFailedListing();
    } else {
        RunCheck(params);
        SendSessionEvent(PN_EVENT_DISCONNECTED);
    }
    // Stays 1 unless a cancel stopped the work and this was the last job ending; then -1 is sent
    // as the state change's second value.
    int listed = 1;
    if (params.m_pCancellation != nullptr && params.m_pCancellation->JobEndedByCancel()) {
        SendSessionEvent(PN_EVENT_CANCELLED);
        listed = -1;
    }
    params.Send(CProgressNote::Make(PN_STATE_CHANGED, 0, listed));
    // Deleting comes last: the parameters die with the job, so nothing may use them afterwards.
    delete this;
}

void CCheckJob::Destroy()
{
    delete this;
}
