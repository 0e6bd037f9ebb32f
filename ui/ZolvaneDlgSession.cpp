// The manual session: Connect logs in to the current account's server on
// this thread and lists its messages on the worker; Disconnect ends it.
#include "ui/ZolvaneDlg.h"

#include "storage/CertificatePin.h"
#include "ui/MessageBox.h"
#include "ui/SortListCtrl.h"
#include "ui/TextConversion.h"

#include <optional>

void CZolvaneDlg::OnConnect()
{
    if (m_mailbox.IsConnected())
        Disconnect();
    else
        Connect();
}

void CZolvaneDlg::Connect()
{
    CAccount* account = m_pCurrentAccount;
    if (account == nullptr)
        return;
    // The session is secured as the account's checks are.
    m_mailbox.SetServer(CRecordText::Read(account->m_szServer), CRecordText::Read(account->m_szLogin),
                        CRecordText::Read(account->m_szPassword), static_cast<int>(account->m_nPort), this,
                        m_pScheduler->Cancellation().SessionFlag(), GetAccountSecurity(*account));
    m_pScheduler->Cancellation().RearmSession();
    if (!m_mailbox.Connect()) {
        CMessageBox::Show(this, ToQString(m_mailbox.GetError()), QMessageBox::Warning);
        return;
    }
    UpdateMessageControls(m_mailbox.GetMessageCount());
    UpdateAccountControls(true);
    QueueWork([this, account] { m_pScheduler->SubmitJob(m_pSessionList.get(), &m_mailbox, account, false); }, true);
}

void CZolvaneDlg::Disconnect()
{
    m_pScheduler->Cancellation().Request();
    // The listing stops at its next step; until it has ended it still uses
    // the mailbox, which is not to be closed under it.
    CWorkTracker::HandleEventsUntil([this] { return !m_bSessionListing; });
    if (m_ui.m_pMessageList->RowCount() != m_mailbox.GetMessageCount())
        SendSessionEvent(PN_EVENT_CANCELLED);
    SaveAccounts();
    ShowAccountInfo();
    m_mailbox.Disconnect();
    UpdateAccountControls(true);
    UpdateMessageControls(m_mailbox.GetMessageCount());
    SendSessionEvent(PN_EVENT_DISCONNECTED);
}

void CZolvaneDlg::SendSessionEvent(int event)
{
    std::optional<std::string> title;
    if (m_pCurrentAccount != nullptr)
        title = CRecordText::Read(m_pCurrentAccount->m_szTitle);
    SendNote(CProgressNote::Make(PN_SESSION_EVENT, event, 0, title));
}
