#pragma once

#include "ui/RulePage.h"

class CGroupCheckBox;
class QComboBox;
class QLineEdit;

// The rule sheet's third page, "Size &&& Date": the SIZE condition
// ("Equals", "Greater than", "Less than" a number of KB, 0 to 32000), the
// DATE condition ("Equals", "Future date more than", "Older than" a number
// of days, 0 to 999, or "Invalid") and the "Test Regular Expression..."
// button. The days box is usable only while "And  DATE" is checked and
// the DATE list does not show "Invalid".
class CDlgRuleSize : public CRulePage
{
    Q_OBJECT

public:
    CDlgRuleSize(CMessageRule& rule, bool ruleMode, QWidget* parent = nullptr);

protected:
    void Initialise() override;
    QLineEdit* CheckControls(QString& message) const override;
    void StoreControls() override;

private:
    void UpdateDaysBox();
    void OnTestExpression();

    CGroupCheckBox* m_pSizeBox;
    QComboBox* m_pSizeOperatorList;
    QLineEdit* m_pSizeEdit;
    CGroupCheckBox* m_pDateBox;
    QComboBox* m_pDateOperatorList;
    QLineEdit* m_pDaysEdit;
};
