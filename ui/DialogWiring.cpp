/*
 * Fills CDialogSeams with lambdas that each build their dialog on the stack with the given parent
 * and run it modally; only the account dialog and AddRule report a result.
 */
#include "ui/DialogWiring.h"

#include "ui/AboutDlg.h"
#include "ui/AccountDlg.h"
#include "ui/NewAddressDlg.h"

CDialogSeams MakeDialogSeams()
{
    CDialogSeams seams;
    seams.m_runAccountDialog = [](QWidget* parent, CAccount& account, CRuleList& rules) {
        CAccountDlg dialog(account, rules, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    // The account dialog is made only for its AddRule, and never shown.
    seams.m_addRule = [](QWidget* parent, CAccount& account, CRuleList& rules, CMessageRule& templ, bool addMode) {
        CAccountDlg dialog(account, rules, parent);
        // Starts true because AddRule clears it only on OK, so the lambda returns true just for
        // OK.
        bool cancelled = true;
        dialog.AddRule(true, cancelled, templ, addMode);
        return !cancelled;
    };
    seams.m_runNewAddressDialog = [](QWidget* parent, char kind, std::uint32_t accountId, const QString& entry) {
        CNewAddressDlg dialog(entry, kind, accountId, parent);
        dialog.exec();
    };
    seams.m_runAboutDialog = [](QWidget* parent) {
        CAboutDlg dialog(parent);
        dialog.exec();
    };
    return seams;
}
