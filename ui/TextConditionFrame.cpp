/*
 * Builds and reads one text condition's group box. The constructor lays out the operator list, the
 * value box, three exclusive mode buttons, Match Case and, when asked, the CC box, naming each
 * from one prefix, then puts the group check box on top. Load fills the controls from a stored
 * operator, flag word and value, and SetSwitch sets the check box on its own. GetFlags,
 * GetOperator and GetValue read the controls back, and LacksValue tells a caller that a
 * switched-on condition has no text.
 */
#include "ui/TextConditionFrame.h"

#include "storage/MessageRule.h"
#include "ui/RulePage.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Sets the object name and hands back the same pointer, so each widget is created, named and
// stored in one assignment.
template <class Widget>
Widget* Named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

CTextConditionFrame::CTextConditionFrame(const QString& name, const QString& switchText, int maxLength, bool withCc,
                                         QWidget* page)
    : QGroupBox(page)
{
    setObjectName(name + "GroupBox");
    m_pOperatorList = Named(new QComboBox(this), name + "OperatorCombo");
    m_pValueEdit = Named(new QLineEdit(this), name + "Edit");
    m_pValueEdit->setMaxLength(maxLength);
    m_pNormalRadio = Named(new QRadioButton("Normal", this), name + "NormalRadio");
    m_pWildcardsRadio = Named(new QRadioButton("Wildcards (* ?)", this), name + "WildcardsRadio");
    m_pRegexRadio = Named(new QRadioButton("Regular Expression", this), name + "RegexRadio");
    // The group keeps the three radios exclusive, which Load relies on: a later setChecked
    // unchecks the one checked before it.
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* radio : {m_pNormalRadio, m_pWildcardsRadio, m_pRegexRadio})
        modes->addButton(radio);
    m_pMatchCaseBox = Named(new QCheckBox("Match Case", this), name + "MatchCaseCheckBox");

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pOperatorList, 0, 0);
    // The value box spans columns 1 to 3 of row 0, over the Wildcards, Regular Expression and
    // Match Case cells below it.
    layout->addWidget(m_pValueEdit, 0, 1, 1, 3);
    layout->addWidget(m_pNormalRadio, 1, 0);
    layout->addWidget(m_pWildcardsRadio, 1, 1);
    layout->addWidget(m_pRegexRadio, 1, 2);
    layout->addWidget(m_pMatchCaseBox, 1, 3);
    if (withCc) {
        m_pCcBox = Named(new QCheckBox("Apply rule to CC field", this), name + "CcCheckBox");
        layout->addWidget(m_pCcBox, 2, 3);
    }
    // Only column 3 stretches, so a wider frame widens the value box and Match Case column while
    // the other cells keep their size.
    layout->setColumnStretch(3, 1);

    m_pSwitch = Named(new CGroupCheckBox(switchText, this), name + "CheckBox");
    // The switch's GetRise is added to the top margin, so the grid starts that much lower beneath
    // the check box.
    layout->setContentsMargins(layout->contentsMargins() + QMargins(0, m_pSwitch->GetRise(), 0, 0));
}

void CTextConditionFrame::Load(int op, std::uint32_t flags, const QString& value)
{
    // Only these four operators are offered, and the list is filled again on every Load.
    CRulePage::FillOperators(m_pOperatorList, {OP_CONTAINS, OP_NOTCONTAINS, OP_IS, OP_ISNOT}, false, op);
    m_pValueEdit->setText(value);
    // One mode button at most shows checked; of several bits the last wins,
    // as the match does.
    if (flags & COND_NORMAL)
        m_pNormalRadio->setChecked(true);
    if (flags & COND_WILDCARDS)
        m_pWildcardsRadio->setChecked(true);
    if (flags & COND_REGEX)
        m_pRegexRadio->setChecked(true);
    // Any nonzero result of the mask converts to true and checks the box.
    m_pMatchCaseBox->setChecked(flags & COND_MATCHCASE);
    if (m_pCcBox != nullptr)
        m_pCcBox->setChecked(flags & COND_CC);
}

void CTextConditionFrame::SetSwitch(std::uint32_t flags)
{
    m_pSwitch->SetCheck(flags & COND_ENABLED);
}

std::uint32_t CTextConditionFrame::GetFlags() const
{
    // Bits of a loaded word other than these six are not carried into the result.
    std::uint32_t flags = 0;
    if (m_pSwitch->isChecked())
        flags |= COND_ENABLED;
    // When Load got no mode bit, no radio is checked and the result has no mode bit.
    if (m_pNormalRadio->isChecked())
        flags |= COND_NORMAL;
    if (m_pWildcardsRadio->isChecked())
        flags |= COND_WILDCARDS;
    if (m_pRegexRadio->isChecked())
        flags |= COND_REGEX;
    if (m_pMatchCaseBox->isChecked())
        flags |= COND_MATCHCASE;
    if (m_pCcBox != nullptr && m_pCcBox->isChecked())
        flags |= COND_CC;
    return flags;
}

std::uint8_t CTextConditionFrame::GetOperator() const
{
    return CRulePage::GetOperator(m_pOperatorList);
}

QString CTextConditionFrame::GetValue() const
{
    return m_pValueEdit->text();
}

bool CTextConditionFrame::LacksValue() const
{
    // While the switch is off, an empty value is not reported.
    return m_pSwitch->isChecked() && m_pValueEdit->text().isEmpty();
}
