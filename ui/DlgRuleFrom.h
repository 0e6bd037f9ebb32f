#pragma once

#include "ui/RulePage.h"

class CGroupCheckBox;
class CTextConditionFrame;
class QLineEdit;

// The rule sheet's first page, "Sender && Reciepent": the "Active" switch
// over the title, and the FROM and TO conditions. In group selection the
// title starts as "Group Select" and the page's caption becomes
// "Group Selection". An empty title shows the SUBJECT value, so a rule made
// from a message proposes the message's subject.
class CDlgRuleFrom : public CRulePage
{
    Q_OBJECT

public:
    CDlgRuleFrom(CMessageRule& rule, bool ruleMode, QWidget* parent = nullptr);

protected:
    void Initialise() override;
    QLineEdit* CheckControls(QString& message) const override;
    void StoreControls() override;

private:
    CGroupCheckBox* m_pActiveBox;
    QLineEdit* m_pTitleEdit;
    CTextConditionFrame* m_pFrom;
    CTextConditionFrame* m_pTo;
};
