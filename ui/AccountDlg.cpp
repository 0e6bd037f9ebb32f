/*
 * Edits one account record and the message rules of that account, which live in a shared rule
 * collection. The constructor builds the controls and then fills them from the record; OK checks
 * the fields in a fixed order and copies them back only when all pass, while Cancel leaves the
 * record untouched. Adding, editing, deleting and switching rules acts on the collection at once,
 * so those changes stay in memory even when the dialog is cancelled. Other buttons open the
 * address-list editors and try a server's certificate through a probe that tests can replace for
 * every dialog at once.
 */
#include "ui/AccountDlg.h"

#include "filter/AddressLists.h"
#include "mail/CertificateProbe.h"
#include "storage/CertificatePin.h"
#include "ui/DialogText.h"
#include "ui/ListEditDlg.h"
#include "ui/MessageBox.h"
#include "ui/PPageRules.h"
#include "ui/TextConversion.h"
#include "ui/widgets/ClickLabel.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Maximum characters each edit accepts: 49 for the title, 259 for server, login and password, 5
// digits for the port and 3 for the minutes.
constexpr int kTitleLength = 49;
constexpr int kLongTextLength = 259;
constexpr int kPortLength = 5;
constexpr int kMinutesLength = 3;
// Ranges that FindFault and the certificate check accept: ports 1 to 65535 and 5 to 999 minutes.
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;
constexpr int kFewestMinutes = 5;
constexpr int kMostMinutes = 999;
// String 119.
constexpr const char* kMinutesMessage = "Check Minutes must be between %1 and 999";
// Smallest height of the rules list, in pixels.
constexpr int kRuleListHeight = 120;

// Where a row keeps its rule's position in the collection.
constexpr int kRulePositionRole = Qt::UserRole;

// The drop-down's modes, in its order.
constexpr EConnectionSecurity kSecurityModes[] = {EConnectionSecurity::None, EConnectionSecurity::Stls,
                                                  EConnectionSecurity::ImplicitTls};

// The probe that tests plug in; empty for the real one.
CAccountDlg::CertificateProbe& PluggedProbe()
{
    // One probe shared by every dialog, set through SetCertificateProbe; while it is empty, Probe
    // calls ProbeServerCertificate.
    static CAccountDlg::CertificateProbe probe;
    return probe;
}

bool Probe(const std::string& host, int port, const CConnectionSecurity& security, CServerCertificate& certificate,
           std::string& error)
{
    if (const auto& probe = PluggedProbe())
        return probe(host, port, security, certificate, error);
    return ProbeServerCertificate(host, port, security, certificate, error);
}

template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    // Names the widget so findChild can look it up, and hands it back so creation and naming fit
    // in one expression.
    widget->setObjectName(name);
    return widget;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name, int length)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(length);
    edit->setAlignment(Qt::AlignRight);
    // Only digits can be typed, though the box may be left empty.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    // Wide enough for the length plus three zeros: eight zeros for the port box, six for the
    // minutes box.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(length + 3, '0')));
    return edit;
}

// Copies text into a record field up to its terminator, as an edit in
// place does: what stood after the terminator stays.
template <std::size_t N>
void CopyIntoField(char (&field)[N], const QString& text)
{
    // A field of N bytes takes at most N - 1 characters, such as 49 for 50 bytes, which leaves
    // room for the terminator.
    CRecordText::StoreKeepingTail(field, ToRecordText(text, N - 1));
}

} // namespace

void CAccountDlg::SetCertificateProbe(CertificateProbe probe)
{
    // Replaces the probe for all dialogs, open ones included; an empty probe brings back the real
    // one.
    PluggedProbe() = std::move(probe);
}

CAccountDlg::CAccountDlg(CAccount& account, CRuleList& rules, QWidget* parent)
    : QDialog(parent), m_account(account), m_rules(rules)
{
    setObjectName("accountDialog");
    setWindowTitle("Account Information");
    // The controls must exist before ShowAccount fills them.
    BuildControls();
    ShowAccount();
}

void CAccountDlg::BuildControls()
{
    m_pTitleEdit = Named(new QLineEdit(this), "titleEdit");
    m_pServerEdit = Named(new QLineEdit(this), "serverEdit");
    m_pPortEdit = NumberEdit(this, "portEdit", kPortLength);
    // Made here, between the port and the login, for the tab order.
    m_pSecurityCombo = Named(new QComboBox(this), "securityCombo");
    for (const EConnectionSecurity mode : kSecurityModes)
        m_pSecurityCombo->addItem(GetSecurityName(mode), static_cast<int>(mode));
    m_pSecurityCombo->setToolTip("How the connection to the server is secured");
    m_pCertificateButton = Named(new QPushButton("Trust certificate...", this), "acceptCertificateButton");
    m_pCertificateButton->setToolTip("Connect to the server and accept its certificate when it cannot be verified");
    m_pLoginEdit = Named(new QLineEdit(this), "loginEdit");
    m_pPasswordEdit = Named(new QLineEdit(this), "passwordEdit");
    m_pPasswordEdit->setEchoMode(QLineEdit::Password);

    auto* frame = Named(new QGroupBox(this), "rulesGroupBox");
    m_pMinutesEdit = NumberEdit(frame, "minutesEdit", kMinutesLength);
    // Each list's "Edit." right after its check box, for the tab order.
    m_pBlackListBox = Named(new QCheckBox("Banned email addresses.", frame), "blackListCheckBox");
    m_pBlackListLabel = Named(new CClickLabel("Edit.", kBlackListLabelId, frame), "blackListEditLabel");
    m_pWhiteListBox = Named(new QCheckBox("Allowed email addresses.", frame), "whiteListCheckBox");
    m_pWhiteListLabel = Named(new CClickLabel("Edit.", kWhiteListLabelId, frame), "whiteListEditLabel");
    m_pFilterListBox = Named(new QCheckBox("Use filter list.", frame), "filterListCheckBox");
    m_pFilterListLabel = Named(new CClickLabel("Edit.", kFilterListLabelId, frame), "filterListEditLabel");
    m_pRulesList = Named(new QListWidget(frame), "rulesList");
    m_pRulesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pRulesList->setMinimumHeight(kRuleListHeight);
    auto* add = Named(new QPushButton("Add", frame), "addRuleButton");
    auto* edit = Named(new QPushButton("Edit", frame), "editRuleButton");
    auto* remove = Named(new QPushButton("Delete", frame), "deleteRuleButton");
    auto* ok = Named(new QPushButton("OK", this), "okButton");
    // No default button: Enter in a box does not end the dialog.
    for (QPushButton* button : {add, edit, remove, ok, m_pCertificateButton})
        button->setAutoDefault(false);
    m_pUseRulesBox = Named(new CGroupCheckBox("Use Message Deletion Rules", frame), "useRulesCheckBox");

    auto* interval = new QHBoxLayout;
    interval->addWidget(new QLabel("Check mailbox every", frame));
    interval->addWidget(m_pMinutesEdit);
    interval->addWidget(new QLabel("Minute(s)", frame));
    interval->addStretch(1);
    auto* lists = new QGridLayout;
    int row = 0;
    for (auto [box, label] :
         {std::pair{m_pBlackListBox, m_pBlackListLabel}, std::pair{m_pWhiteListBox, m_pWhiteListLabel},
          std::pair{m_pFilterListBox, m_pFilterListLabel}}) {
        lists->addWidget(box, row, 0);
        lists->addWidget(label, row++, 1);
    }
    lists->setColumnStretch(2, 1);
    auto* ruleButtons = new QVBoxLayout;
    for (QPushButton* button : {add, edit, remove})
        ruleButtons->addWidget(button);
    ruleButtons->addStretch(1);
    auto* rules = new QHBoxLayout;
    rules->addWidget(m_pRulesList, 1);
    rules->addLayout(ruleButtons);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(inside->contentsMargins() + QMargins(0, m_pUseRulesBox->GetRise(), 0, 0));
    inside->addLayout(interval);
    inside->addLayout(lists);
    inside->addWidget(
        new QLabel("Automatically delete any email message that meets one of the following rules", frame));
    inside->addLayout(rules);

    auto* server = new QHBoxLayout;
    server->addWidget(m_pServerEdit, 1);
    server->addWidget(new QLabel("Port", this));
    server->addWidget(m_pPortEdit);
    auto* securityLabel = new QLabel("Security", this);
    securityLabel->setBuddy(m_pSecurityCombo);
    server->addWidget(securityLabel);
    server->addWidget(m_pSecurityCombo);
    auto* certificate = new QHBoxLayout;
    certificate->addWidget(m_pCertificateButton);
    certificate->addStretch(1);
    auto* boxes = new QFormLayout;
    boxes->addRow("Account Title", m_pTitleEdit);
    boxes->addRow("Server Name", server);
    boxes->addRow("Certificate", certificate);
    boxes->addRow("Login Name", m_pLoginEdit);
    boxes->addRow("Password", m_pPasswordEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addSpacing(m_pUseRulesBox->GetRise());
    layout->addWidget(frame, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);

    connect(add, &QPushButton::clicked, this, &CAccountDlg::OnAddRule);
    connect(edit, &QPushButton::clicked, this, &CAccountDlg::OnEditRule);
    connect(remove, &QPushButton::clicked, this, &CAccountDlg::OnDeleteRules);
    connect(ok, &QPushButton::clicked, this, &CAccountDlg::accept);
    // Connected after the combo was filled, so adding its items proposes no port.
    connect(m_pSecurityCombo, &QComboBox::currentIndexChanged, this, &CAccountDlg::OnSecurityChanged);
    connect(m_pCertificateButton, &QPushButton::clicked, this, &CAccountDlg::OnAcceptCertificate);
    connect(m_pRulesList, &QListWidget::itemDoubleClicked, this, &CAccountDlg::OnEditRule);
    // itemChanged also fires for other item changes; FillRuleList blocks signals so that building
    // its rows never reaches OnRuleChecked.
    connect(m_pRulesList, &QListWidget::itemChanged, this, &CAccountDlg::OnRuleChecked);
    for (auto [box, label] :
         {std::pair{m_pBlackListBox, m_pBlackListLabel}, std::pair{m_pWhiteListBox, m_pWhiteListLabel},
          std::pair{m_pFilterListBox, m_pFilterListLabel}}) {
        // Each "Edit." label is enabled only while its check box is on.
        connect(box, &QCheckBox::toggled, label, &QWidget::setEnabled);
        connect(label, &CClickLabel::clicked, this, &CAccountDlg::OnListLabelClicked);
    }
}

void CAccountDlg::ShowAccount()
{
    m_pUseRulesBox->SetCheck(m_account.m_dwOptions & ACCOUNT_USE_RULES);
    m_pBlackListBox->setChecked(m_account.m_dwOptions & ACCOUNT_USE_BLACKLIST);
    m_pWhiteListBox->setChecked(m_account.m_dwOptions & ACCOUNT_USE_WHITELIST);
    m_pFilterListBox->setChecked(m_account.m_dwOptions & ACCOUNT_USE_FILTERLIST);
    // The limits are set before the texts, so a stored text longer than its limit is shown cut to
    // it.
    m_pTitleEdit->setMaxLength(kTitleLength);
    for (QLineEdit* edit : {m_pServerEdit, m_pLoginEdit, m_pPasswordEdit})
        edit->setMaxLength(kLongTextLength);
    m_pTitleEdit->setText(FieldToQString(m_account.m_szTitle));
    m_pServerEdit->setText(FieldToQString(m_account.m_szServer));
    m_pPortEdit->setText(QString::number(m_account.m_nPort));
    {
        // Showing the stored mode proposes no port.
        const QSignalBlocker blocker(m_pSecurityCombo);
        // A stored mode with no entry makes findData return -1, and the box then shows no
        // selection.
        m_pSecurityCombo->setCurrentIndex(m_pSecurityCombo->findData(static_cast<int>(m_account.GetSecurity())));
    }
    // The certificate button is only for secured modes.
    m_pCertificateButton->setEnabled(SelectedSecurity() != EConnectionSecurity::None);
    m_pLoginEdit->setText(FieldToQString(m_account.m_szLogin));
    m_pPasswordEdit->setText(FieldToQString(m_account.m_szPassword));
    m_pMinutesEdit->setText(QString::number(m_account.m_nCheckMinutes));
    FillRuleList();
    // toggled fires only on a change, so a box that stays unchecked from construction would leave
    // its label enabled; the labels are set here directly.
    m_pBlackListLabel->setEnabled(m_pBlackListBox->isChecked());
    m_pWhiteListLabel->setEnabled(m_pWhiteListBox->isChecked());
    m_pFilterListLabel->setEnabled(m_pFilterListBox->isChecked());
}

void CAccountDlg::FillRuleList()
{
    const QSignalBlocker blocker(m_pRulesList);
    m_pRulesList->clear();
    // Rows are made only for this account's rules, but each keeps its position in the whole
    // collection, which also holds other accounts' rules: this account's rules at 0 and 3 give
    // rows 0 and 1 storing 0 and 3.
    for (std::size_t position = 0; position < m_rules.size(); ++position) {
        const CMessageRule& rule = *m_rules[position];
        if (rule.m_nAccountId != m_account.m_nAccountId)
            continue;
        auto* item = new QListWidgetItem(FieldToQString(rule.m_szTitle), m_pRulesList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(rule.m_dwRuleFlags & RULE_ACTIVE ? Qt::Checked : Qt::Unchecked);
        item->setData(kRulePositionRole, static_cast<qulonglong>(position));
    }
}

CMessageRule* CAccountDlg::RuleOfRow(const QListWidgetItem* item) const
{
    const auto position = item->data(kRulePositionRole).toULongLong();
    // A position past the collection's end gives null, and callers then do nothing.
    return position < m_rules.size() ? m_rules[position].get() : nullptr;
}

void CAccountDlg::AddRule(bool prefilled, bool& cancelled, CMessageRule& templ, bool addMode)
{
    std::unique_ptr<CMessageRule> rule =
        prefilled ? CMessageRule::CreateFromTemplate(m_account, templ) : CMessageRule::CreateNew(m_account);
    // Shown or not, the dialog's place is its owner's.
    CPPageRules sheet(*rule, addMode, "Add New Rule", isVisible() ? this : parentWidget());
    // On Cancel the rule is discarded and cancelled keeps the caller's value; only an accepted
    // sheet sets it to false.
    if (sheet.exec() != QDialog::Accepted)
        return;
    // In add mode the rule goes to the end of the shared collection, taking the next position
    // there.
    if (addMode) {
        m_rules.push_back(std::move(rule));
        if (!prefilled)
            FillRuleList();
    } else {
        // Otherwise the sheet's result is copied byte for byte into templ, the caller's record,
        // and the new rule is freed on return without joining the collection.
        std::memcpy(&templ, rule.get(), sizeof(CMessageRule));
    }
    cancelled = false;
}

void CAccountDlg::OnAddRule()
{
    // The zeroed record only fills the template argument; with prefilled false and add mode on,
    // AddRule never reads it, and the cancelled flag is not used afterwards.
    CMessageRule empty;
    std::memset(&empty, 0, sizeof(empty));
    bool cancelled = true;
    AddRule(false, cancelled, empty, true);
}

void CAccountDlg::OnEditRule()
{
    QListWidgetItem* item = m_pRulesList->currentItem();
    CMessageRule* rule = item == nullptr ? nullptr : RuleOfRow(item);
    if (rule == nullptr)
        return;
    // The sheet works on the stored rule; an accepted sheet refreshes the rows so that a changed
    // title shows.
    CPPageRules sheet(*rule, true, "Edit Rule", this);
    if (sheet.exec() == QDialog::Accepted)
        FillRuleList();
}

void CAccountDlg::OnDeleteRules()
{
    const QList<QListWidgetItem*> selected = m_pRulesList->selectedItems();
    // Without a selection, or when the answer is No, nothing is deleted and only the focus returns
    // to the list.
    if (!selected.isEmpty() && CMessageBox::AskYesNo(this, "Delete the selected Rule(s)?")) {
        std::vector<std::size_t> positions;
        for (const QListWidgetItem* item : selected)
            positions.push_back(item->data(kRulePositionRole).toULongLong());
        // From the last to the first, so that each position still holds.
        std::sort(positions.rbegin(), positions.rend());
        // Positions 4 and 1 are erased as 4 and then 1; erasing 1 first would move the rule at 4
        // to 3.
        for (const std::size_t position : positions) {
            // Positions past the end are skipped.
            if (position < m_rules.size())
                m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(position));
        }
        // The rows that stay learn their rules' new positions.
        FillRuleList();
    }
    m_pRulesList->setFocus();
}

void CAccountDlg::OnRuleChecked(QListWidgetItem* item)
{
    CMessageRule* rule = RuleOfRow(item);
    if (rule == nullptr)
        return;
    // The flag changes in the collection at once, so Cancel does not undo it.
    if (item->checkState() == Qt::Checked)
        rule->m_dwRuleFlags |= RULE_ACTIVE;
    else
        rule->m_dwRuleFlags &= ~RULE_ACTIVE;
}

void CAccountDlg::OnListLabelClicked(int controlId)
{
    // Maps the clicked label to its list kind; any other id is ignored.
    char kind = 0;
    if (controlId == kBlackListLabelId)
        kind = kBlackList;
    else if (controlId == kWhiteListLabelId)
        kind = kWhiteList;
    else if (controlId == kFilterListLabelId)
        kind = kFilterList;
    else
        return;
    // The editor opens the chosen list under this account's number.
    CListEditDlg editor(kind, m_account.m_nAccountId, this);
    editor.exec();
}

EConnectionSecurity CAccountDlg::SelectedSecurity() const
{
    // Falls back to None when the entry's data matches no mode.
    const int value = m_pSecurityCombo->currentData().toInt();
    for (const EConnectionSecurity mode : kSecurityModes) {
        if (static_cast<int>(mode) == value)
            return mode;
    }
    return EConnectionSecurity::None;
}

void CAccountDlg::OnSecurityChanged()
{
    const EConnectionSecurity mode = SelectedSecurity();
    const QString text = m_pPortEdit->text();
    // A negative reading counts as port 0.
    const auto port = static_cast<std::uint32_t>(std::max(ReadNumber(text), 0));
    const std::uint32_t proposed = ProposePort(mode, port);
    // Only the usual ports, written as such, give way to another.
    if (proposed != port && text == QString::number(port))
        m_pPortEdit->setText(QString::number(proposed));
    m_pCertificateButton->setEnabled(mode != EConnectionSecurity::None);
}

void CAccountDlg::OnAcceptCertificate()
{
    const EConnectionSecurity mode = SelectedSecurity();
    if (mode == EConnectionSecurity::None)
        return;
    // The same host and port checks as on OK, made on the typed texts before anything is stored.
    const QString host = m_pServerEdit->text().trimmed();
    if (host.isEmpty()) {
        CMessageBox::Show(this, "Please enter the name of your POP3 server", QMessageBox::Warning);
        m_pServerEdit->setFocus();
        return;
    }
    const int port = ReadNumberOfLast(m_pPortEdit->text(), kPortLength);
    if (port < kLowestPort || port > kHighestPort) {
        CMessageBox::Show(this, "Port Number must be between 1 and 65535", QMessageBox::Warning);
        m_pPortEdit->setFocus();
        return;
    }

    // The account's recorded pin goes with the mode, so the probe can tell a pinned certificate
    // from one that differs.
    const CConnectionSecurity security(mode, LoadCertificatePin(m_account.m_nAccountId));
    CServerCertificate certificate;
    std::string error;
    // The wait cursor is restored right after the probe, before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool connected = Probe(host.toStdString(), port, security, certificate, error);
    QApplication::restoreOverrideCursor();

    const QString where = host + ":" + QString::number(port);
    using EVerdict = CServerCertificate::EVerdict;
    // A connection means the certificate passed, either as verified or as the pinned one, so
    // nothing is offered.
    if (connected) {
        CMessageBox::Show(this,
                          certificate.m_eVerdict == EVerdict::Pinned
                              ? "The certificate of " + where + " is the one already accepted for this account."
                              : "The certificate of " + where + " was verified. There is nothing to accept.",
                          QMessageBox::Information);
        return;
    }
    // Only an unverified or differing certificate with a known fingerprint can be accepted; any
    // other failure just shows the probe's error.
    if ((certificate.m_eVerdict != EVerdict::NotVerified && certificate.m_eVerdict != EVerdict::PinMismatch) ||
        certificate.m_strFingerprint.empty()) {
        CMessageBox::Show(this, "Could not try the certificate of " + where + ":\n" + QString::fromStdString(error),
                          QMessageBox::Warning);
        return;
    }

    // The probe's error is shown when the certificate gives no reason of its own.
    const std::string& reason = certificate.m_strReason.empty() ? error : certificate.m_strReason;
    QString question = certificate.m_eVerdict == EVerdict::PinMismatch
                           ? "The certificate of " + where + " differs from the one accepted for this account"
                           : "The certificate of " + where + " could not be verified";
    question += ":\n" + QString::fromStdString(reason) + "\n\nSHA-256 fingerprint:\n" +
                QString::fromStdString(certificate.m_strFingerprint) +
                "\n\nCompare it with the one your mail provider gives. Accept this certificate for this account? "
                "From then on only this certificate is accepted for it.";
    // Answering No leaves the recorded pin as it was.
    if (!CMessageBox::AskYesNo(this, question))
        return;
    // The fingerprint is recorded under the account number, the same key that LoadCertificatePin
    // reads.
    if (!SaveCertificatePin(m_account.m_nAccountId, certificate.m_strFingerprint, error)) {
        CMessageBox::Show(this, "The certificate could not be recorded:\n" + QString::fromStdString(error),
                          QMessageBox::Warning);
        return;
    }
    CMessageBox::Show(this, "The certificate is now accepted for this account.", QMessageBox::Information);
}

// Checks the boxes in screen order and stops at the first fault, returning its box and setting
// message; null means all passed. Minutes "3", for instance, give "Check Minutes must be between 5
// and 999".
QLineEdit* CAccountDlg::FindFault(QString& message) const
{
    if (m_pTitleEdit->text().isEmpty()) {
        message = "Please enter a Title for this Account";
        return m_pTitleEdit;
    }
    if (m_pServerEdit->text().isEmpty()) {
        message = "Please enter the name of your POP3 server";
        return m_pServerEdit;
    }
    const int port = ReadNumberOfLast(m_pPortEdit->text(), kPortLength);
    if (port < kLowestPort || port > kHighestPort) {
        message = "Port Number must be between 1 and 65535";
        return m_pPortEdit;
    }
    if (m_pLoginEdit->text().isEmpty()) {
        message = "Please enter the login name of your POP3 account";
        return m_pLoginEdit;
    }
    if (m_pPasswordEdit->text().isEmpty()) {
        message = "Please enter the login password";
        return m_pPasswordEdit;
    }
    const int minutes = ReadNumberOfLast(m_pMinutesEdit->text(), kMinutesLength);
    if (minutes < kFewestMinutes || minutes > kMostMinutes) {
        message = QString(kMinutesMessage).arg(kFewestMinutes);
        return m_pMinutesEdit;
    }
    return nullptr;
}

void CAccountDlg::StoreAccount()
{
    CopyIntoField(m_account.m_szTitle, m_pTitleEdit->text());
    CopyIntoField(m_account.m_szServer, m_pServerEdit->text());
    CopyIntoField(m_account.m_szLogin, m_pLoginEdit->text());
    // Nothing of an earlier, longer password stays behind the new one.
    StoreRecordText(m_account.m_szPassword, m_pPasswordEdit->text().trimmed());
    m_account.m_nPort = static_cast<std::uint32_t>(ReadNumber(m_pPortEdit->text()));
    // Options are rebuilt from zero, so any bit of m_dwOptions besides these four is cleared on
    // OK.
    std::uint32_t options = 0;
    if (m_pUseRulesBox->isChecked())
        options |= ACCOUNT_USE_RULES;
    if (m_pBlackListBox->isChecked())
        options |= ACCOUNT_USE_BLACKLIST;
    if (m_pWhiteListBox->isChecked())
        options |= ACCOUNT_USE_WHITELIST;
    if (m_pFilterListBox->isChecked())
        options |= ACCOUNT_USE_FILTERLIST;
    m_account.m_dwOptions = options;
    m_account.SetSecurity(SelectedSecurity());
    // When called from accept, FindFault has already held the minutes to 5 through 999, which fits
    // the 16-bit field.
    m_account.m_nCheckMinutes = static_cast<std::uint16_t>(ReadNumber(m_pMinutesEdit->text()));
}

// Overrides QDialog::accept, which OK is connected to: a fault shows its message, moves the focus
// to its box and keeps the dialog open; the record is stored and the dialog closed only when every
// check passes.
void CAccountDlg::accept()
{
    QString message;
    if (QLineEdit* fault = FindFault(message)) {
        CMessageBox::Show(this, message, QMessageBox::Warning);
        fault->setFocus();
        return;
    }
    StoreAccount();
    QDialog::accept();
}
