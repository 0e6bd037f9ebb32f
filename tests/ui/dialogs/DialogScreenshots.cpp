// Saves a picture of every dialog and every rule page, filled with sample
// data, as PNG files into the folder given as the only argument. Run under
// a display (xvfb-run) to see the dialogs as a person would.

#include "filter/AddressLists.h"
#include "storage/Account.h"
#include "storage/Folders.h"
#include "storage/MessageRule.h"
#include "ui/AboutDlg.h"
#include "ui/AccountDlg.h"
#include "ui/ListEditDlg.h"
#include "ui/ListTextDlg.h"
#include "ui/NewAddressDlg.h"
#include "ui/PPageRules.h"
#include "ui/RegexTestDlg.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Saves dialog as shown; with a focus name, once that control has the focus.
void Save(QWidget& dialog, const QString& folder, const QString& name, const char* focus = nullptr)
{
    // Showing, activating and processing events lets the dialog lay out before the focus is set. A
    // focus name with no matching child is silently ignored.
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    if (auto* control = focus == nullptr ? nullptr : dialog.findChild<QWidget*>(focus))
        control->setFocus(Qt::TabFocusReason);
    // Spinning the event loop for 150 ms gives the display time to draw and activate;
    // processEvents is what lets the single-shot timer fire and end the loop.
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(150);
    while (wait.isActive())
        QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    // grab() renders the widget itself. A failed write is only reported, and main still returns 0.
    if (!dialog.grab().save(path))
        std::cerr << "cannot write " << path.toStdString() << "\n";
    // Hiding the dialog keeps the next one from being drawn alongside it.
    dialog.hide();
}

// One PNG per tab, named name-pageN with N starting at 1, for example rule-sheet-page1.
void SaveRuleSheet(const QString& folder, bool ruleMode, const QString& name)
{
    auto account = CAccount::CreateNew(1);
    auto rule = CMessageRule::CreateNew(*account);
    std::strcpy(rule->m_szTitle, "Lottery winners");
    std::strcpy(rule->m_szFrom, "prizes.example");
    std::strcpy(rule->m_szSubject, "lottery");
    // The From and Subject tests are enabled, the subject test matches case, and a date test uses
    // OP_LESS, so the pages show filled-in conditions rather than blank ones.
    rule->m_dwFromFlags |= COND_ENABLED;
    rule->m_dwSubjectFlags |= COND_ENABLED | COND_MATCHCASE;
    rule->m_dwDateFlags = COND_ENABLED;
    rule->m_nDateOp = OP_LESS;
    CPPageRules sheet(*rule, ruleMode, ruleMode ? "Edit Rule" : "Add New Rule");
    auto* tabs = sheet.findChild<QTabWidget*>("pagesTabWidget");
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        Save(sheet, folder, QString("%1-page%2").arg(name).arg(page + 1));
    }
}

void SaveAccountDialog(const QString& folder)
{
    auto account = CAccount::CreateNew(1);
    std::strcpy(account->m_szTitle, "Office");
    std::strcpy(account->m_szServer, "pop.example.com");
    std::strcpy(account->m_szLogin, "joe");
    std::strcpy(account->m_szPassword, "secret");
    account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST;
    CRuleList rules;
    for (const char* title : {"Lottery winners", "Big attachments", "Old newsletters"}) {
        rules.push_back(CMessageRule::CreateNew(*account));
        std::strcpy(rules.back()->m_szTitle, title);
    }
    // Clearing all flags of the last rule makes that one row differ from the other two in the
    // pictures.
    rules.back()->m_dwRuleFlags = 0;
    CAccountDlg dialog(*account, rules);
    Save(dialog, folder, "account");
    // An "Edit." link reached by Tab shows that it has the focus (in a
    // dialog shown for the first time, which the display activates).
    CAccountDlg focused(*account, rules);
    Save(focused, folder, "account-edit-link-focused", "whiteListEditLabel");
    // Clearing every option gives the picture with the rules and lists switched off.
    account->m_dwOptions = 0;
    CAccountDlg off(*account, rules);
    Save(off, folder, "account-rules-off");
}

void SaveListDialogs(const QString& folder)
{
    // The list file is written before the editors are built so they load it; the long third
    // address shows how the editors handle text wider than the control.
    std::ofstream(GetListPath(kBlackList, 1), std::ios::binary)
        << "deals@spam.example\r\nprizes.example\r\na.very.long.sender.address.that.needs.scrolling@lists.example.org\r\n";
    CListEditDlg editor(kBlackList, 1);
    Save(editor, folder, "list-editor");
    CListTextDlg text(GetListPath(kBlackList, 1), GetListTitle(kBlackList));
    Save(text, folder, "list-text");
    CNewAddressDlg address("Promo <deals@spam.example>", kBlackList, 1);
    Save(address, folder, "new-address");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The QApplication is created before the argument check; a wrong argument count exits with
    // status 2.
    if (argc != 2) {
        std::cerr << "usage: dialog_screenshots FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath creates the folder together with Data, and SetProgramFolder points the program there,
    // so the list file written by SaveListDialogs lands inside the output folder.
    QDir().mkpath(folder + "/Data");
    SetProgramFolder(folder.toStdString());

    CAboutDlg about;
    Save(about, folder, "about");
    CRegexTestDlg tester;
    Save(tester, folder, "regex-tester");
    SaveRuleSheet(folder, true, "rule-sheet");
    SaveRuleSheet(folder, false, "group-select");
    SaveAccountDialog(folder);
    SaveListDialogs(folder);
    return 0;
}
