#pragma once

#include "platform/ConnectionSecurity.h"
#include "platform/ServerCertificate.h"
#include "storage/Account.h"
#include "storage/MessageRule.h"

#include <QDialog>

#include <functional>
#include <string>

class CClickLabel;
class CGroupCheckBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Account Information": one POP3 account's title, server, port, login,
// password, check interval and lists, and its deletion rules. The account
// is written only when the dialog ends with OK (after every box passed its
// check); the rule collection, shared by all accounts, is changed at once
// by Add, Edit, Delete and the rows' check boxes, and stays changed after
// Cancel. Enter does not end the dialog; Escape and the close box cancel.
// The connection security (a drop-down beside the port) is stored in the
// account's option bits on OK too; picking it proposes the mode's usual
// port while the port box holds the other usual port. "Trust
// certificate..." tries the server as the dialog shows it and, for a
// certificate that fails verification, records the user's acceptance of
// it (its SHA-256 fingerprint in the account's pin file) at once, on an
// explicit Yes, whatever the dialog ends with.
class CAccountDlg : public QDialog
{
    Q_OBJECT

public:
    // The control ids of the "Edit." labels, which say which list to edit.
    enum : int { kBlackListLabelId = 1093, kWhiteListLabelId = 1094, kFilterListLabelId = 1096 };

    // How "Trust certificate..." tries the server: ProbeServerCertificate
    // of mail/CertificateProbe.h, which the dialog uses unless a test
    // plugs in another through SetCertificateProbe.
    using CertificateProbe = std::function<bool(const std::string& host, int port, const CConnectionSecurity& security,
                                                CServerCertificate& certificate, std::string& error)>;
    // From now on the dialogs try servers through probe; an empty probe
    // restores ProbeServerCertificate.
    static void SetCertificateProbe(CertificateProbe probe);

    CAccountDlg(CAccount& account, CRuleList& rules, QWidget* parent = nullptr);

    // Runs the rule sheet "Add New Rule" on a new rule of the account (which
    // advances its m_nLastRuleId, whatever the end), prefilled from templ's
    // FROM, TO, SUBJECT, KB and days when prefilled. Add mode (addMode
    // true): on OK the rule joins the collection. Group selection (false):
    // on OK the edited rule is copied whole over templ and dropped. Clears
    // cancelled on OK, leaves it as it was on Cancel. Needs no shown dialog.
    void AddRule(bool prefilled, bool& cancelled, CMessageRule& templ, bool addMode);

    void accept() override;

private:
    void BuildControls();
    void ShowAccount();
    // One row per rule of the account, in collection order, checked when
    // Active; each row knows its rule's position in the collection.
    void FillRuleList();
    CMessageRule* RuleOfRow(const QListWidgetItem* item) const;

    void OnAddRule();
    void OnEditRule();
    void OnDeleteRules();
    void OnRuleChecked(QListWidgetItem* item);
    void OnListLabelClicked(int controlId);
    // The mode the drop-down shows.
    EConnectionSecurity SelectedSecurity() const;
    // A new mode picked: proposes its port, and offers the certificate
    // button only for a secured connection.
    void OnSecurityChanged();
    void OnAcceptCertificate();
    // The first box that fails its check, with its message; null when all pass.
    QLineEdit* FindFault(QString& message) const;
    void StoreAccount();

    CAccount& m_account;
    CRuleList& m_rules;

    QLineEdit* m_pTitleEdit = nullptr;
    QLineEdit* m_pServerEdit = nullptr;
    QLineEdit* m_pPortEdit = nullptr;
    QComboBox* m_pSecurityCombo = nullptr;
    QPushButton* m_pCertificateButton = nullptr;
    QLineEdit* m_pLoginEdit = nullptr;
    QLineEdit* m_pPasswordEdit = nullptr;
    CGroupCheckBox* m_pUseRulesBox = nullptr;
    QLineEdit* m_pMinutesEdit = nullptr;
    QCheckBox* m_pBlackListBox = nullptr;
    QCheckBox* m_pWhiteListBox = nullptr;
    QCheckBox* m_pFilterListBox = nullptr;
    CClickLabel* m_pBlackListLabel = nullptr;
    CClickLabel* m_pWhiteListLabel = nullptr;
    CClickLabel* m_pFilterListLabel = nullptr;
    QListWidget* m_pRulesList = nullptr;
};
