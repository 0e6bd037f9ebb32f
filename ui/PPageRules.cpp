/*
 * Shows the three rule pages as tabs over one shared CMessageRule. A tab change or OK goes through
 * only after the page being left passes Leave, which checks the page and stores it into the rule.
 * m_nCurrentPage holds the last page that was accepted, which can differ from the tab widget's
 * index while a switch is being checked. ShowPage moves tabs with signals blocked, so moving back
 * never re-enters OnPageChanged.
 */
#include "ui/PPageRules.h"

#include "ui/DlgRuleFrom.h"
#include "ui/DlgRuleSize.h"
#include "ui/DlgRuleSubject.h"
#include "ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

CPPageRules::CPPageRules(CMessageRule& rule, bool ruleMode, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName("ruleSheet");
    setWindowTitle(caption);
    m_pages = {new CDlgRuleFrom(rule, ruleMode), new CDlgRuleSubject(rule, ruleMode), new CDlgRuleSize(rule, ruleMode)};
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName("pagesTabWidget");
    for (CRulePage* page : m_pages) {
        const int index = m_pTabs->addTab(page, page->windowTitle());
        // A page can change its own title later. The captured index keeps its tab's text in step.
        connect(page, &QWidget::windowTitleChanged, m_pTabs,
                [this, index](const QString& title) { m_pTabs->setTabText(index, title); });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &CPPageRules::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPPageRules::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);

    // The first page is filled before currentChanged is connected, so adding the tabs never runs
    // OnPageChanged.
    m_pages[0]->Activate();
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CPPageRules::OnPageChanged);
}

void CPPageRules::accept()
{
    // OK runs the same check-and-store as a tab change. On a failure the dialog stays open on the
    // page at fault.
    if (Leave(m_pages[static_cast<std::size_t>(m_nCurrentPage)]))
        QDialog::accept();
}

void CPPageRules::OnPageChanged(int index)
{
    // The page being left stays in front while it is checked.
    ShowPage(m_nCurrentPage);
    if (!Leave(m_pages[static_cast<std::size_t>(m_nCurrentPage)]))
        return;
    // The requested tab comes back only after the check has passed. The new page fills itself from
    // the rule on its first visit only.
    ShowPage(index);
    m_nCurrentPage = index;
    m_pages[static_cast<std::size_t>(index)]->Activate();
}

void CPPageRules::ShowPage(int index)
{
    const QSignalBlocker blocker(m_pTabs);
    m_pTabs->setCurrentIndex(index);
}

bool CPPageRules::Leave(CRulePage* page)
{
    QString message;
    if (QLineEdit* fault = page->FindFault(message)) {
        CMessageBox::Show(this, message, QMessageBox::Warning);
        fault->setFocus();
        return false;
    }
    page->Store();
    return true;
}
