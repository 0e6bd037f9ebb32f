// Every dialog, and every page of the rule sheet, as shown: no text is cut
// off and no control lies over another (a group check box lies over its
// frame's edge on purpose).

#include "storage/Account.h"
#include "storage/MessageRule.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/AccountDlg.h"
#include "ui/ListEditDlg.h"
#include "ui/ListTextDlg.h"
#include "ui/NewAddressDlg.h"
#include "ui/PPageRules.h"
#include "ui/RegexTestDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <cstring>

namespace {

// ExpectTidy shows a dialog and then runs the text and overlap checks on every child widget that
// is visible at that moment.
class DialogLayoutTest : public CDialogTest
{
protected:
    // Shows dialog and checks what is visible of it.
    void ExpectTidy(QDialog& dialog, const std::string& what)
    {
        dialog.show();
        // Processing events lets the layouts assign geometry before any size is read.
        QApplication::processEvents();
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            ExpectWholeText(*widget, what);
            ExpectNoOverlap(*widget, what);
        }
    }

    static void ExpectWholeText(QWidget& widget, const std::string& what)
    {
        // Labels, combo boxes and buttons other than tool buttons count as carrying text.
        const bool hasText =
            qobject_cast<QLabel*>(&widget) != nullptr || qobject_cast<QComboBox*>(&widget) != nullptr ||
            (qobject_cast<QAbstractButton*>(&widget) != nullptr && qobject_cast<QToolButton*>(&widget) == nullptr);
        if (!hasText)
            return;
        // The width must reach the size hint: a label with a hint of 120 laid out at 110 fails
        // with "(110 < 120)". The height only has to reach the minimum size hint.
        EXPECT_GE(widget.width(), widget.sizeHint().width())
            << what << ": " << Describe(widget) << " is cut off (" << widget.width() << " < "
            << widget.sizeHint().width() << ")";
        EXPECT_GE(widget.height(), widget.minimumSizeHint().height()) << what << ": " << Describe(widget);
    }

    // No visible sibling that is not a frame lies over widget.
    static void ExpectNoOverlap(QWidget& widget, const std::string& what)
    {
        // A group box is neither checked nor checked against, so frames may contain or touch their
        // siblings.
        if (widget.parentWidget() == nullptr || qobject_cast<QGroupBox*>(&widget) != nullptr)
            return;
        for (QObject* other : widget.parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            // Child windows are separate top-level dialogs and do not share the parent's
            // coordinates, so they are skipped.
            if (sibling == nullptr || sibling == &widget || !sibling->isVisible() || sibling->isWindow() ||
                qobject_cast<QGroupBox*>(sibling) != nullptr)
                continue;
            // Every pair is tested from both sides, so one overlap is reported twice.
            EXPECT_FALSE(widget.geometry().intersects(sibling->geometry()))
                << what << ": " << Describe(widget) << " overlaps " << Describe(*sibling);
        }
    }

    // Class name, a space, then the object name; a widget without a name leaves only the class and
    // the space.
    static std::string Describe(const QWidget& widget)
    {
        return widget.metaObject()->className() + std::string(" ") + widget.objectName().toStdString();
    }
};

} // namespace

TEST_F(DialogLayoutTest, SmallDialogs)
{
    CAboutDlg about;
    ExpectTidy(about, "About");
    CRegexTestDlg tester;
    ExpectTidy(tester, "tester");
    CNewAddressDlg address("Promo <deals@spam.example>", 'B', 1);
    ExpectTidy(address, "New Email Address");
}

TEST_F(DialogLayoutTest, ListEditors)
{
    // The two entries written before the editors are built give them rows and text to lay out.
    WriteFile(m_home + "/Data/00000001.blk", "deals@spam.example\r\nprizes.example\r\n");
    CListEditDlg editor('B', 1);
    ExpectTidy(editor, "list editor");
    CListTextDlg text(m_home + "/Data/00000001.blk", "Banned Email addresses");
    ExpectTidy(text, "plain-text editor");
}

TEST_F(DialogLayoutTest, AccountDialog)
{
    auto account = CAccount::CreateNew(1);
    std::strcpy(account->m_szTitle, "Office");
    // Only ACCOUNT_USE_RULES is set, and the one rule titled "Lottery" gives the rule list a row
    // to show.
    account->m_dwOptions = ACCOUNT_USE_RULES;
    CRuleList rules;
    rules.push_back(CMessageRule::CreateNew(*account));
    std::strcpy(rules.back()->m_szTitle, "Lottery");
    CAccountDlg dialog(*account, rules);
    ExpectTidy(dialog, "account");
}

TEST_F(DialogLayoutTest, EveryPageOfTheRuleSheet)
{
    // Both modes of the sheet are built, and every tab is shown in turn. Failures are labelled by
    // mode and by a 1-based page number.
    for (const bool ruleMode : {true, false}) {
        auto account = CAccount::CreateNew(1);
        auto rule = CMessageRule::CreateNew(*account);
        std::strcpy(rule->m_szTitle, "Lottery");
        CPPageRules sheet(*rule, ruleMode, "Edit Rule");
        auto* tabs = sheet.findChild<QTabWidget*>("pagesTabWidget");
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            ExpectTidy(sheet, (ruleMode ? "rule page " : "group selection page ") + std::to_string(page + 1));
        }
    }
}
