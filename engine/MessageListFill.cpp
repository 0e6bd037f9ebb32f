/*
 * Finishes a listing or a check. It may rebuild the job's list from the mailbox headers, then
 * stores the mailbox totals on the account. It then sends the stats, account-updated and
 * state-changed notes, in that order.
 */
#include "engine/MessageListFill.h"

namespace {

void RefillRows(CJobParams& params)
{
    CMailbox& mailbox = *params.m_pMailbox;
    CMessageList& list = *params.m_pMessageList;
    list.DeleteAllRows();
    if (mailbox.GetMessageCount() != 0) {
        for (const auto& header : mailbox.GetHeaders()) {
            // Each header goes on top, so the last header walked ends up as the first row.
            if (header->m_nIndex >= 0)
                list.InsertRowAtTop(*header);
            if (!params.KeepRunning())
                break;
        }
    }
    // Any shortfall, whether from the cancel above or otherwise, empties the list and sets the
    // cut-short totals instead of leaving a partial list.
    if (list.GetRowCount() != mailbox.GetMessageCount()) {
        list.DeleteAllRows();
        mailbox.SetTotals(CCancellation::kCutShortCount, CCancellation::kCutShortSizeKB);
    }
}

} // namespace

void FillMessageList(CJobParams& params)
{
    CMailbox& mailbox = *params.m_pMailbox;
    if (!params.m_bQuiet && params.m_pMessageList != nullptr)
        RefillRows(params);
    // Read after RefillRows, which may just have set the cut-short totals.
    const int count = mailbox.GetMessageCount();
    const int sizeKB = mailbox.GetMailboxSize();
    params.Send(CProgressNote::Make(PN_MAILBOX_STATS, count, sizeKB));
    CAccount& account = *params.m_pAccount;
    account.SetLastConnected(CDateTime::Now());
    account.m_nMessageCount = static_cast<std::uint32_t>(count);
    account.m_nMailboxSizeKB = static_cast<std::uint32_t>(sizeKB);
    params.Send(CProgressNote::Make(PN_ACCOUNT_UPDATED, count, sizeKB));
    params.Send(CProgressNote::Make(PN_STATE_CHANGED, 0, count));
}
