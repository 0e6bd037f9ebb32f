// The main window's side of the checks: the progress notes of the jobs,
// the commands that queue and cancel checks, and the controls that follow
// the state of the work.
#include "ui/ZolvaneDlg.h"

#include "engine/NoteAction.h"
#include "res/StringTable.h"
#include "storage/LogFile.h"
#include "ui/AccountBox.h"
#include "ui/AccountInfoBox.h"
#include "ui/LogEdit.h"
#include "ui/MessageBox.h"
#include "ui/TextConversion.h"
#include "ui/widgets/BitmapButton.h"

#include <QAction>
#include <QLabel>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace {

enum : int { IDB_CONNECT = 145, IDB_DISCONNECT = 146 };

bool UsesRules(const CAccount& account)
{
    return (account.m_dwOptions & ACCOUNT_USE_RULES) != 0;
}

// A command's button and its menu item (when the menu offers it) are
// enabled together.
void EnableCommand(QWidget* button, QAction* item, bool enabled)
{
    button->setEnabled(enabled);
    if (item != nullptr)
        item->setEnabled(enabled);
}

} // namespace

void CZolvaneDlg::SendNote(const CProgressNote& note)
{
    if (QThread::currentThread() == thread())
        OnCheckProgress(note);
    else
        QMetaObject::invokeMethod(
            this, [this, &note] { OnCheckProgress(note); }, Qt::BlockingQueuedConnection);
}

void CZolvaneDlg::PostNote(const CProgressNote& note)
{
    QMetaObject::invokeMethod(
        this, [this, copy = note] { OnCheckProgress(copy); }, Qt::QueuedConnection);
}

void CZolvaneDlg::ShowMessage(const std::string& text)
{
    const auto show = [this, &text] { CMessageBox::Show(this, ToQString(text), QMessageBox::Warning); };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void CZolvaneDlg::ReportFailure(const std::string& text)
{
    const auto show = [this, &text] { SetStatusText(ToQString(text)); };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void CZolvaneDlg::OnCheckProgress(const CProgressNote& note)
{
    const CNoteAction action = CNoteAction::Interpret(note, CDateTime::Now());
    if (action.m_strStatus)
        SetStatusText(ToQString(*action.m_strStatus));
    if (action.m_strLog)
        AppendLog(*action.m_strLog);
    if (action.m_bSaveAccounts) {
        SaveAccounts();
        ShowAccountInfo();
    }
    if (action.m_bRefreshControls) {
        UpdateAccountControls(true);
        UpdateMessageControls(action.m_nListedCount);
    }
}

void CZolvaneDlg::SetStatusText(const QString& text)
{
    m_ui.m_pStatusPane->setText(text);
}

void CZolvaneDlg::AppendLog(const std::string& text)
{
    AppendToFile(GetLogPath(), text, true);
    m_ui.m_pLogEdit->AppendText(ToQString(text));
}

void CZolvaneDlg::UpdateAccountControls(bool enable)
{
    m_bAccountControlsEnabled = enable;
    const bool connected = m_mailbox.IsConnected();
    const bool keepRunning = m_pScheduler->KeepRunning();
    // While a manual session is connected the account box stays on its
    // account, so that its statistics and deletions go where they belong;
    // and while work is queued or under way, the records it uses stay.
    m_ui.m_pAccountBox->setEnabled(enable && !connected);
    EnableCommand(m_ui.m_pNewAccount, m_ui.m_pNewAccountAction, !connected);
    EnableCommand(m_ui.m_pEditAccount, m_ui.m_pEditAccountAction, enable && !IsBusy());
    EnableCommand(m_ui.m_pDeleteAccount, m_ui.m_pDeleteAccountAction, enable && !IsBusy() && !connected);
    const bool checks = enable && !(connected && keepRunning);
    EnableCommand(m_ui.m_pCheckAccount, m_ui.m_pCheckAccountAction, checks);
    EnableCommand(m_ui.m_pCheckAll, m_ui.m_pCheckAllAction, checks);
    if (connected)
        m_ui.m_pConnect->SetBitmap(IDB_DISCONNECT, QStringLiteral("Disconnect"));
    else
        m_ui.m_pConnect->SetBitmap(IDB_CONNECT, QStringLiteral("Connect"));
}

void CZolvaneDlg::UpdateMessageControls(int count)
{
    m_nListedCount = count;
    EnableCommand(m_ui.m_pCancelCheck, m_ui.m_pStopCheckAction, m_pScheduler->KeepRunning());
    // The session's rows are complete, and its mailbox free, once its
    // listing has ended.
    const bool messages = m_mailbox.IsConnected() && count != 0 && !m_bSessionListing;
    EnableCommand(m_ui.m_pSelectAll, m_ui.m_pSelectAllAction, messages);
    EnableCommand(m_ui.m_pUnselectAll, m_ui.m_pUnselectAllAction, messages);
    EnableCommand(m_ui.m_pDeleteSelected, m_ui.m_pDeleteMessagesAction, messages);
}

void CZolvaneDlg::ShowAccountInfo()
{
    if (m_pCurrentAccount != nullptr)
        m_ui.m_pAccountInfo->ShowAccountInfo(*m_pCurrentAccount);
    else
        m_ui.m_pAccountInfo->Clear();
}

void CZolvaneDlg::OnCheckSelectedAccount()
{
    CAccount* account = SelectedAccount();
    if (account == nullptr)
        return;
    bool refused = false;
    QueueWork([this, account, &refused] { refused = !m_pScheduler->CheckAccount(account); });
    if (refused) {
        CMessageBox::Show(this, QString::fromLatin1(LoadResString(IDS_MAILBOX_BUSY)));
        return;
    }
    // Only an account that uses rules is checked.
    if (!UsesRules(*account))
        SetStatusText(QString::fromLatin1(kAccountWithoutRules).arg(FieldToQString(account->m_szTitle)));
}

void CZolvaneDlg::OnCheckAllAccounts()
{
    QueueWork([this] { m_pScheduler->CheckAccounts(-1, false); });
    if (std::none_of(m_accounts.begin(), m_accounts.end(), [](const auto& account) { return UsesRules(*account); }))
        SetStatusText(QString::fromLatin1(kNoAccountWithRules));
}

void CZolvaneDlg::OnCancelCheck()
{
    m_pScheduler->Cancel();
}
