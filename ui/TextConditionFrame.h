#pragma once

#include <QGroupBox>

#include <cstdint>

class CGroupCheckBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// One text condition of the rule pages (FROM, TO, SUBJECT, BODY): a frame
// headed by the condition's group check box, holding the operator list
// ("Contains", "Does not contain", "Is", "Is not"), the value box, the mode
// buttons "Normal", "Wildcards (* ?)", "Regular Expression", "Match Case"
// and, for TO, "Apply rule to CC field". Object names begin with name
// ("from": fromCheckBox, fromOperatorCombo, fromEdit, fromNormalRadio ...).
class CTextConditionFrame : public QGroupBox
{
    Q_OBJECT

public:
    // maxLength: the value's characters; withCc adds "Apply rule to CC field".
    CTextConditionFrame(const QString& name, const QString& switchText, int maxLength, bool withCc, QWidget* page);

    // Shows a condition: selects its operator (the first item for a code
    // not listed), shows its value and sets the mode buttons, "Match Case"
    // and "Apply rule to CC field" from the flag bits. The switch is set
    // apart, with SetSwitch.
    void Load(int op, std::uint32_t flags, const QString& value);
    // Sets the group check box from the COND_ENABLED bit of flags.
    void SetSwitch(std::uint32_t flags);

    // The flag word rebuilt from nothing: COND_ENABLED, the mode bit,
    // COND_MATCHCASE and COND_CC as the controls show them.
    std::uint32_t GetFlags() const;
    std::uint8_t GetOperator() const;
    QString GetValue() const;
    // The condition is switched on with an empty value (blanks count as a value).
    bool LacksValue() const;

    CGroupCheckBox* GetSwitch() const { return m_pSwitch; }
    QLineEdit* GetValueEdit() const { return m_pValueEdit; }

private:
    QComboBox* m_pOperatorList;
    QLineEdit* m_pValueEdit;
    QRadioButton* m_pNormalRadio;
    QRadioButton* m_pWildcardsRadio;
    QRadioButton* m_pRegexRadio;
    QCheckBox* m_pMatchCaseBox;
    QCheckBox* m_pCcBox = nullptr;
    CGroupCheckBox* m_pSwitch;
};
