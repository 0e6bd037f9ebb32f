#pragma once

#include "storage/MessageRule.h"

#include <QDialog>

#include <array>

class CRulePage;
class QTabWidget;

// The rule sheet: three pages ("Sender && Reciepent", "Subject &&& Body",
// "Size &&& Date") that edit one rule record in place, with OK and Cancel.
// A page is checked when it is left (another tab or OK) and stays in front
// with a message while its check fails; a page that passed its check has
// stored its controls into the record, so Cancel does not undo what an
// earlier page stored. In group selection (ruleMode false) the record is a
// set of criteria.
class CPPageRules : public QDialog
{
    Q_OBJECT

public:
    CPPageRules(CMessageRule& rule, bool ruleMode, const QString& caption, QWidget* parent = nullptr);

    void accept() override;

private:
    void OnPageChanged(int index);
    // Brings a page to the front without leaving the one in front.
    void ShowPage(int index);
    // Checks the page and stores it; on a failure shows the message, puts
    // the focus into the box at fault and returns false.
    bool Leave(CRulePage* page);

    QTabWidget* m_pTabs;
    std::array<CRulePage*, 3> m_pages{};
    int m_nCurrentPage = 0;
};
