/*
 * Builds the rule sheet's second page from two text condition frames and moves the SUBJECT and
 * BODY conditions between m_rule and them. Initialise loads each frame's operator, flags and text.
 * CheckControls reports the first frame still lacking a value, and StoreControls writes text,
 * flags and operator back.
 */
#include "ui/DlgRuleSubject.h"

#include "ui/DialogText.h"
#include "ui/TextConditionFrame.h"
#include "ui/TextConversion.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The BODY value may hold about twice as much text as the SUBJECT: 199 characters against 99.
constexpr int kSubjectLength = 99;
constexpr int kBodyLength = 199;

} // namespace

CDlgRuleSubject::CDlgRuleSubject(CMessageRule& rule, bool ruleMode, QWidget* parent)
    : CRulePage(rule, ruleMode, "Subject &&& Body", parent)
{
    setObjectName("subjectPage");
    m_pSubject = new CTextConditionFrame("subject", "And SUBJECT", kSubjectLength, false, this);
    m_pBody = new CTextConditionFrame("body", "And BODY", kBodyLength, false, this);
    auto* layout = new QVBoxLayout(this);
    for (CTextConditionFrame* frame : {m_pSubject, m_pBody}) {
        // The spacing above each frame matches the rise of that frame's own switch.
        layout->addSpacing(frame->GetSwitch()->GetRise());
        layout->addWidget(frame);
    }
    layout->addStretch(1);
}

void CDlgRuleSubject::Initialise()
{
    m_pSubject->Load(m_rule.m_nSubjectOp, m_rule.m_dwSubjectFlags, FieldToQString(m_rule.m_szSubject));
    m_pBody->Load(m_rule.m_nBodyOp, m_rule.m_dwBodyFlags, FieldToQString(m_rule.m_szBody));
    // Only the switch is disabled; the BODY text and flags are still loaded here and stored by
    // StoreControls.
    if (!m_bRuleMode)
        m_pBody->GetSwitch()->setEnabled(false);
    m_pSubject->SetSwitch(m_rule.m_dwSubjectFlags);
    m_pBody->SetSwitch(m_rule.m_dwBodyFlags);
}

QLineEdit* CDlgRuleSubject::CheckControls(QString& message) const
{
    // SUBJECT is checked before BODY, and the first failure returns its value box together with
    // the message.
    if (m_pSubject->LacksValue()) {
        message = "Please enter a Value in the SUBJECT field";
        return m_pSubject->GetValueEdit();
    }
    if (m_pBody->LacksValue()) {
        message = "Please enter a Value in the BODY field";
        return m_pBody->GetValueEdit();
    }
    return nullptr;
}

void CDlgRuleSubject::StoreControls()
{
    StoreRecordText(m_rule.m_szSubject, m_pSubject->GetValue());
    StoreRecordText(m_rule.m_szBody, m_pBody->GetValue());
    m_rule.m_dwSubjectFlags = m_pSubject->GetFlags();
    m_rule.m_dwBodyFlags = m_pBody->GetFlags();
    m_rule.m_nSubjectOp = m_pSubject->GetOperator();
    m_rule.m_nBodyOp = m_pBody->GetOperator();
}
