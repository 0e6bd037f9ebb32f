#pragma once

#include "storage/Account.h"
#include "storage/MessageRule.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// The dialogs that the main window opens but that are built apart from it.
// The window offers a command only once its dialog is plugged in here
// (MakeDialogSeams in DialogWiring.cpp does that for the program).
struct CDialogSeams
{
    // "Account Information" (CAccountDlg) on account, with the window's rule
    // collection; true when it ended with OK. The dialog writes into account
    // only on OK, and changes rules at once.
    std::function<bool(QWidget* parent, CAccount& account, CRuleList& rules)> m_runAccountDialog;
    // AddRule of CAccountDlg without showing the dialog: opens the rule sheet
    // "Add New Rule" on a new rule of account, prefilled from templ (From,
    // To, Subject, KB, days). Add mode (addMode true): on OK the rule joins
    // rules. Group selection (false): on OK the edited rule is copied whole
    // over templ. False when the sheet was cancelled. Either way the
    // account's m_nLastRuleId has advanced.
    std::function<bool(QWidget* parent, CAccount& account, CRuleList& rules, CMessageRule& templ, bool addMode)>
        m_addRule;
    // "New Email Address" (CNewAddressDlg) for the black ('B') or white ('W')
    // list of account accountId, proposing the text entry.
    std::function<void(QWidget* parent, char kind, std::uint32_t accountId, const QString& entry)>
        m_runNewAddressDialog;
    // The About dialog (CAboutDlg).
    std::function<void(QWidget* parent)> m_runAboutDialog;
};
