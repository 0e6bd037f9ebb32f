/*
 * Builds the rule sheet's first page and moves its values between m_rule and the widgets. The
 * constructor only creates and lays out the controls. Initialise copies the title, the Active flag
 * and the FROM and TO conditions from m_rule into them. CheckControls names the first box that
 * still needs text, and StoreControls writes every control back into m_rule. Each condition frame
 * carries its own operator, flags and value, so the page passes all three through unchanged.
 */
#include "ui/DlgRuleFrom.h"

#include "ui/DialogText.h"
#include "ui/TextConditionFrame.h"
#include "ui/TextConversion.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Upper bounds on typed text: the title box gets kTitleLength in Initialise, and both condition
// frames get kValueLength when they are built.
constexpr int kTitleLength = 49;
constexpr int kValueLength = 99;

} // namespace

CDlgRuleFrom::CDlgRuleFrom(CMessageRule& rule, bool ruleMode, QWidget* parent)
    : CRulePage(rule, ruleMode, "Sender && Reciepent", parent)
{
    setObjectName("fromPage");
    auto* titleFrame = new QGroupBox(this);
    titleFrame->setObjectName("activeGroupBox");
    m_pTitleEdit = new QLineEdit(titleFrame);
    m_pTitleEdit->setObjectName("titleEdit");
    m_pActiveBox = new CGroupCheckBox("Active", titleFrame);
    m_pActiveBox->setObjectName("activeCheckBox");
    auto* titleLayout = new QVBoxLayout(titleFrame);
    // The Active box is a child of the frame but not in its layout, so the top margin grows by its
    // rise to keep the title edit clear of it.
    titleLayout->setContentsMargins(titleLayout->contentsMargins() + QMargins(0, m_pActiveBox->GetRise(), 0, 0));
    titleLayout->addWidget(m_pTitleEdit);

    m_pFrom = new CTextConditionFrame("from", "If FROM", kValueLength, false, this);
    m_pTo = new CTextConditionFrame("to", "And TO", kValueLength, true, this);

    auto* layout = new QVBoxLayout(this);
    const int rise = m_pActiveBox->GetRise();
    // The cast gives the braced list a single element type; every frame gets the same rise of
    // spacing above it.
    for (QGroupBox* frame : {titleFrame, static_cast<QGroupBox*>(m_pFrom), static_cast<QGroupBox*>(m_pTo)}) {
        layout->addSpacing(rise);
        layout->addWidget(frame);
    }
    layout->addStretch(1);
}

void CDlgRuleFrom::Initialise()
{
    m_pTitleEdit->setMaxLength(kTitleLength);
    m_pTitleEdit->setText(FieldToQString(m_rule.m_szTitle));
    m_pFrom->Load(m_rule.m_nFromOp, m_rule.m_dwFromFlags, FieldToQString(m_rule.m_szFrom));
    m_pTo->Load(m_rule.m_nToOp, m_rule.m_dwToFlags, FieldToQString(m_rule.m_szTo));
    // In group selection the fixed title replaces the loaded one, so the empty-title fallback
    // below never applies there.
    if (!m_bRuleMode) {
        m_pTitleEdit->setText("Group Select");
        setWindowTitle("Group Selection");
    }
    // A rule whose title is still empty here is offered the loaded subject text instead.
    if (m_pTitleEdit->text().isEmpty())
        m_pTitleEdit->setText(FieldToQString(m_rule.m_szSubject));
    // The box is checked exactly when RULE_ACTIVE is set among the rule flags.
    m_pActiveBox->SetCheck(m_rule.m_dwRuleFlags & RULE_ACTIVE);
    m_pFrom->SetSwitch(m_rule.m_dwFromFlags);
    m_pTo->SetSwitch(m_rule.m_dwToFlags);
}

// The checks run title, then FROM, then TO, and stop at the first failure: the message is set and
// that box is returned. nullptr means the page may be stored.
QLineEdit* CDlgRuleFrom::CheckControls(QString& message) const
{
    if (m_pTitleEdit->text().isEmpty()) {
        message = "Please enter a Title for this Rule";
        return m_pTitleEdit;
    }
    if (m_pFrom->LacksValue()) {
        message = "Please enter a Value in the FROM field";
        return m_pFrom->GetValueEdit();
    }
    if (m_pTo->LacksValue()) {
        message = "Please enter a Value in the TO field";
        return m_pTo->GetValueEdit();
    }
    return nullptr;
}

void CDlgRuleFrom::StoreControls()
{
    StoreRecordText(m_rule.m_szTitle, m_pTitleEdit->text());
    StoreRecordText(m_rule.m_szFrom, m_pFrom->GetValue());
    StoreRecordText(m_rule.m_szTo, m_pTo->GetValue());
    m_rule.m_dwFromFlags = m_pFrom->GetFlags();
    m_rule.m_dwToFlags = m_pTo->GetFlags();
    m_rule.m_nFromOp = m_pFrom->GetOperator();
    m_rule.m_nToOp = m_pTo->GetOperator();
    // Only the RULE_ACTIVE bit changes; every other bit of m_dwRuleFlags keeps its value.
    if (m_pActiveBox->isChecked())
        m_rule.m_dwRuleFlags |= RULE_ACTIVE;
    else
        m_rule.m_dwRuleFlags &= ~RULE_ACTIVE;
}
