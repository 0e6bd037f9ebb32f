#include "ui/RulePage.h"

#include <QComboBox>
#include <QLineEdit>

CRulePage::CRulePage(CMessageRule& rule, bool ruleMode, const QString& caption, QWidget* parent)
    : QWidget(parent), m_rule(rule), m_bRuleMode(ruleMode)
{
    setWindowTitle(caption);
    // A plain dialog background, which the group check boxes fill in too.
    setAutoFillBackground(true);
}

void CRulePage::Activate()
{
    if (m_bActivated)
        return;
    m_bActivated = true;
    Initialise();
}

QLineEdit* CRulePage::FindFault(QString& message) const
{
    return m_bActivated ? CheckControls(message) : nullptr;
}

void CRulePage::Store()
{
    if (m_bActivated)
        StoreControls();
}

void CRulePage::FillOperators(QComboBox* list, std::initializer_list<int> codes, bool dateLabels, int current)
{
    // Never narrower than its longest label: the list's own hints were
    // taken while it was empty.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->clear();
    for (const int code : codes)
        list->addItem(GetOperatorLabel(code, dateLabels), code);
    list->setMinimumWidth(list->sizeHint().width());
    const int found = list->findData(current);
    list->setCurrentIndex(found < 0 ? 0 : found);
}

std::uint8_t CRulePage::GetOperator(const QComboBox* list)
{
    return static_cast<std::uint8_t>(list->currentData().toInt());
}
