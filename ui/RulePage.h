#pragma once

#include "storage/MessageRule.h"

#include <QWidget>

#include <initializer_list>

class QComboBox;
class QLineEdit;

// A page of the rule sheet. It edits the sheet's record in place: filled
// from the record when first shown, checked when left (another page or
// OK), and stored into the record after a successful check. A page that
// was never shown neither checks nor stores.
class CRulePage : public QWidget
{
    Q_OBJECT

public:
    // caption is the page's window text, which its tab shows.
    CRulePage(CMessageRule& rule, bool ruleMode, const QString& caption, QWidget* parent = nullptr);

    // Fills the controls from the record the first time; later calls do nothing.
    void Activate();
    bool IsActivated() const { return m_bActivated; }

    // The check of a page being left: the box at fault with its message
    // (the first failure), or null when the page may be left (also when it
    // was never shown).
    QLineEdit* FindFault(QString& message) const;
    // Stores the controls into the record; nothing for a page never shown.
    void Store();

    // Fills an operator list with the labels of codes, in that order, each
    // item carrying its code; selects the item of current, or the first item
    // when current is none of them.
    static void FillOperators(QComboBox* list, std::initializer_list<int> codes, bool dateLabels, int current);
    // The code of the selected item.
    static std::uint8_t GetOperator(const QComboBox* list);

protected:
    virtual void Initialise() = 0;
    virtual QLineEdit* CheckControls(QString& message) const = 0;
    virtual void StoreControls() = 0;

    CMessageRule& m_rule;
    bool m_bRuleMode; // false: group selection

private:
    bool m_bActivated = false;
};
