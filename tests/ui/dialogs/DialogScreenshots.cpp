// Saves a picture of every dialog and every rule page, filled with sample
// data, as PNG files into the folder given as the only argument. Run under
// a display (xvfb-run) to see the dialogs as a person would.

#include "filter/MessageRule.h"
#include "storage/Account.h"
#include "storage/Folders.h"
#include "ui/AboutDlg.h"
#include "ui/PPageRules.h"
#include "ui/RegexTestDlg.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cstring>
#include <iostream>

namespace {

void Save(QWidget& dialog, const QString& folder, const QString& name)
{
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(150);
    while (wait.isActive())
        QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    if (!dialog.grab().save(path))
        std::cerr << "cannot write " << path.toStdString() << "\n";
    dialog.hide();
}

void SaveRuleSheet(const QString& folder, bool ruleMode, const QString& name)
{
    auto account = CAccount::CreateNew(1);
    auto rule = CMessageRule::CreateNew(*account);
    std::strcpy(rule->m_szTitle, "Lottery winners");
    std::strcpy(rule->m_szFrom, "prizes.example");
    std::strcpy(rule->m_szSubject, "lottery");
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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: dialog_screenshots FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    SetProgramFolder(folder.toStdString());

    CAboutDlg about;
    Save(about, folder, "about");
    CRegexTestDlg tester;
    Save(tester, folder, "regex-tester");
    SaveRuleSheet(folder, true, "rule-sheet");
    SaveRuleSheet(folder, false, "group-select");
    return 0;
}
