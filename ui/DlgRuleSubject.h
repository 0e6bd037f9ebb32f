#pragma once

#include "ui/RulePage.h"

class CTextConditionFrame;
class QLineEdit;

// The rule sheet's second page, "Subject &&& Body": the SUBJECT and BODY
// conditions. In group selection "And BODY" cannot be switched on: the
// message list holds no bodies.
class CDlgRuleSubject : public CRulePage
{
    Q_OBJECT

public:
    CDlgRuleSubject(CMessageRule& rule, bool ruleMode, QWidget* parent = nullptr);

protected:
    void Initialise() override;
    QLineEdit* CheckControls(QString& message) const override;
    void StoreControls() override;

private:
    CTextConditionFrame* m_pSubject;
    CTextConditionFrame* m_pBody;
};
