// The main window's accounts: the account box, and New, Edit and Delete
// Account with the saving of the databases.
#include "ui/ZolvaneDlg.h"

#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "ui/AccountBox.h"
#include "ui/MessageBox.h"
#include "ui/SortListCtrl.h"
#include "ui/TextConversion.h"

#include <algorithm>

void CZolvaneDlg::RebuildAccountBox(std::uint32_t accountId)
{
    UpdateAccountControls(!m_accounts.empty());
    m_ui.m_pAccountBox->Rebuild(m_accounts, accountId);
    OnAccountSelChange();
}

void CZolvaneDlg::OnAccountSelChange()
{
    CAccount* selected = SelectedAccount();
    // The rows are those of the account that was current: another account
    // does not show them as its own. (A connected session keeps its account.)
    if (selected != m_pCurrentAccount && !m_mailbox.IsConnected())
        m_ui.m_pMessageList->DeleteAllRows();
    m_pCurrentAccount = selected;
    m_pScheduler->SetCurrentAccount(m_pCurrentAccount);
    ShowAccountInfo();
}

CAccount* CZolvaneDlg::SelectedAccount() const
{
    const auto accountId = m_ui.m_pAccountBox->CurrentAccountId();
    return accountId ? FindAccount(m_accounts, *accountId) : nullptr;
}

void CZolvaneDlg::SaveAccounts()
{
    std::string error;
    if (!TransferAccounts(m_accounts, DB_SAVE, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
}

void CZolvaneDlg::SaveRules()
{
    std::string error;
    if (!TransferRules(m_rules, DB_SAVE, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
}

void CZolvaneDlg::OnNewAccount()
{
    // With a manual session connected, the box stays on its account.
    if (!m_seams.m_runAccountDialog || m_mailbox.IsConnected())
        return;
    std::string error;
    const std::uint32_t accountId = HandOutAccountNumber(m_settingsList, error);
    if (!error.empty())
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
    auto account = CAccount::CreateNew(accountId);
    if (!m_seams.m_runAccountDialog(this, *account, m_rules))
        return;
    m_accounts.push_back(std::move(account));
    SaveAccounts();
    SaveRules();
    RebuildAccountBox(accountId);
}

void CZolvaneDlg::OnEditAccount()
{
    if (!m_seams.m_runAccountDialog || IsBusy())
        return;
    const CAccount* account = SelectedAccount();
    if (account == nullptr)
        return;
    // The dialog works on a copy: a check that the timer queues while it is
    // open still sees the record as it was, and the edit is applied once
    // that check has ended.
    auto edited = std::make_shared<CAccount>(*account);
    const bool accepted = m_seams.m_runAccountDialog(this, *edited, m_rules);
    const std::uint32_t accountId = edited->m_nAccountId;
    m_work.WhenIdle([this, edited, accepted, accountId] {
        CAccount* record = FindAccount(m_accounts, accountId);
        if (record == nullptr)
            return;
        if (!accepted) {
            // Rules added before Cancel keep their numbers.
            record->m_nLastRuleId = std::max(record->m_nLastRuleId, edited->m_nLastRuleId);
            return;
        }
        // The statistics stay as the last listing left them.
        CAccount applied = *edited;
        applied.m_dtLastConnected = record->m_dtLastConnected;
        applied.m_nLastConnectedStatus = record->m_nLastConnectedStatus;
        applied.m_nMessageCount = record->m_nMessageCount;
        applied.m_nMailboxSizeKB = record->m_nMailboxSizeKB;
        *record = applied;
        SaveAccounts();
        SaveRules();
        RebuildAccountBox(accountId);
    });
}

void CZolvaneDlg::OnDeleteAccount()
{
    // A record stays while work may use it, and while it is the manual
    // session's.
    if (IsBusy() || m_mailbox.IsConnected())
        return;
    const CAccount* account = SelectedAccount();
    if (account == nullptr)
        return;
    const std::uint32_t accountId = account->m_nAccountId;
    if (!CMessageBox::AskYesNo(this, QString::fromLatin1(kDeleteAccountQuestion)))
        return;
    m_work.WhenIdle([this, accountId] {
        int position = -1;
        if (FindAccount(m_accounts, accountId, &position) == nullptr)
            return;
        // A manual session opened on it meanwhile keeps it.
        if (m_mailbox.IsConnected() && m_pCurrentAccount != nullptr && m_pCurrentAccount->m_nAccountId == accountId)
            return;
        m_pCurrentAccount = nullptr;
        m_pScheduler->SetCurrentAccount(nullptr);
        m_accounts.erase(m_accounts.begin() + position);
        SaveAccounts();
        RebuildAccountBox(0);
    });
}
