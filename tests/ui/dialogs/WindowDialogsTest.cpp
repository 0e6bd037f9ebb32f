// The dialogs as the main window opens them: New, Edit and Delete Account
// with the databases written, "Group Select", "Add Message Rule",
// "Add to Black list" and About.

#include "filter/AddressLists.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/RecordFile.h"
#include "tests/ui/WindowFixture.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/AccountDlg.h"
#include "ui/DialogWiring.h"
#include "ui/NewAddressDlg.h"
#include "ui/PPageRules.h"
#include "ui/SortListCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <filesystem>

namespace {

// One message-list row as FillList inserts it; size is the shown text, such as "12 KB", and a
// given date uses the list's "%m/%d/%Y %I:%M %p" form.
struct Row
{
    const char* from;
    const char* subject;
    const char* size;
    const char* date = nullptr; // today
};

// Fixture for the dialog tests: each test opens the window on one account, fills the message list
// when it needs rows, and reads the written databases back to check what the dialogs stored.
class WindowDialogsTest : public WindowFixture
{
protected:
    // The window on one account (number 2, "Office"), with the program's dialogs.
    void OpenOnOneAccount()
    {
        CAccountList accounts;
        accounts.push_back(MakeAccount(2, "Office"));
        // With the last rule number at 10, the first rule made or criteria sheet opened in a test
        // is expected to take number 11.
        accounts[0]->m_nLastRuleId = 10;
        WriteAccounts(accounts);
        WriteSettings(0, 2, 3);
        OpenWindow({QStringLiteral("zolvane")}, MakeDialogSeams());
    }

    // Fires a window action by its object name, as a menu choice would.
    void Trigger(const char* action) { Find<QAction>(action)->trigger(); }

    CRuleList ReadRules()
    {
        CRuleList rules;
        std::string error;
        // A failed load is reported with its error text, but the test goes on with whatever list
        // came back.
        EXPECT_TRUE(TransferRules(rules, DB_LOAD, error)) << error;
        return rules;
    }

    CSortListCtrl* List() { return Find<CSortListCtrl>("messageList"); }

    void FillList(const std::vector<Row>& rows)
    {
        // Rows without a date get the current time in the same format as the fixed dates, so they
        // count as zero days old in the date test.
        const QString today = QString::fromStdString(CDateTime::Now().Format("%m/%d/%Y %I:%M %p"));
        for (std::size_t at = 0; at < rows.size(); ++at) {
            const Row& row = rows[at];
            const QString date = row.date == nullptr ? today : QString(row.date);
            // Columns are sender, subject, recipient, date and size; the row's index is also
            // passed as its number, 0 to 4 for kRows.
            List()->InsertRow(static_cast<int>(at), {row.from, row.subject, "office@example.com", date, row.size},
                              static_cast<std::uint32_t>(at));
        }
    }

    // Selection decides which message's fields the sheets propose; it is separate from the check
    // marks that CheckedRows reads.
    void SelectRow(int row) { List()->topLevelItem(row)->setSelected(true); }

    // Runs a command of the message list's menu.
    void RunMenuCommand(const char* action)
    {
        // The menu is built fresh for each command and deleted once the command has run.
        QMenu* menu = m_pWindow->CreateMessageMenu();
        auto* command = menu->findChild<QAction*>(QLatin1String(action));
        // A missing action fails the test and returns before anything is triggered.
        ASSERT_NE(command, nullptr) << action;
        command->trigger();
        delete menu;
    }

    std::vector<int> CheckedRows()
    {
        std::vector<int> rows;
        // Scans every row in order, so the result lists checked rows from the top.
        for (int row = 0; row < List()->RowCount(); ++row) {
            if (List()->IsChecked(row))
                rows.push_back(row);
        }
        return rows;
    }

    QString Status() { return Find<QLabel>("statusLabel")->text(); }
};

// Rows 0 and 2 share one sender, row 3's domain only contains "spam.example", row 0 is dated in
// the past and row 3 in the future, and the sizes are 12, 3, 40, 13 and 11 KB.
const std::vector<Row> kRows = {
    {"Promo <deals@spam.example>", "Weekly offer", "12 KB", "01/02/2003 09:00 PM"},
    {"Anna Berg <anna@work.example>", "Budget review", "3 KB"},
    {"Promo <deals@spam.example>", "Another offer", "40 KB"},
    {"More <more.deals@spam.example.net>", "Last chance", "13 KB", "12/31/2099 10:00 AM"},
    {"Carla <carla@home.example>", "Photos", "11 KB"},
};

// Fills the four boxes the account dialog requires; port and interval keep the values the dialog
// showed.
void FillNewAccount(CAccountDlg& dialog, const char* title)
{
    dialog.findChild<QLineEdit*>("titleEdit")->setText(title);
    dialog.findChild<QLineEdit*>("serverEdit")->setText("127.0.0.1");
    dialog.findChild<QLineEdit*>("loginEdit")->setText("ann");
    dialog.findChild<QLineEdit*>("passwordEdit")->setText("pw");
}

// Switches one condition on in the sheet and presses OK.
void TickAndAccept(CPPageRules& sheet, const char* condition, int page = 0)
{
    sheet.findChild<QTabWidget*>("pagesTabWidget")->setCurrentIndex(page);
    sheet.findChild<QCheckBox*>(condition)->click();
    sheet.findChild<QPushButton*>("okButton")->click();
}

} // namespace

TEST_F(WindowDialogsTest, NewAccountIsStoredWithPort110AndInterval15)
{
    OpenOnOneAccount();
    CWhenModal dialog(CWhenModal::For<CAccountDlg>([](CAccountDlg& account) {
        FillNewAccount(account, "Home");
        account.findChild<QPushButton*>("okButton")->click();
    }));
    Trigger("newAccountAction");
    ASSERT_TRUE(dialog.Ran());
    // Only title, server, login and password were typed, so port 110 and 15 minutes are the new
    // account's defaults; it is appended after Office, takes number 3, leaves 4 as the next free
    // number, and becomes the window's current account.
    const CAccountList accounts = ReadAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1]->m_nAccountId, 3u);
    EXPECT_EQ(accounts[1]->m_nPort, 110u);
    EXPECT_EQ(accounts[1]->m_nCheckMinutes, 15);
    EXPECT_EQ(CRecordText::Read(accounts[1]->m_szTitle), "Home");
    EXPECT_EQ(ReadSettings().m_nNextAccountId, 4u);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 3u);
    EXPECT_EQ(Find<QComboBox>("accountBox")->currentText(), "Home");
}

TEST_F(WindowDialogsTest, CancelledNewAccountStillUsesUpItsNumber)
{
    OpenOnOneAccount();
    CWhenModal cancel(CWhenModal::For<CAccountDlg>([](CAccountDlg& account) {
        FillNewAccount(account, "Dropped");
        account.reject();
    }));
    Trigger("newAccountAction");
    ASSERT_TRUE(cancel.Ran());
    // The cancelled dialog adds no account, yet number 3 is spent: the next free number is already
    // 4, and the account accepted next takes 4.
    EXPECT_EQ(ReadAccounts().size(), 1u);
    EXPECT_EQ(ReadSettings().m_nNextAccountId, 4u);

    CWhenModal accept(CWhenModal::For<CAccountDlg>([](CAccountDlg& account) {
        FillNewAccount(account, "Kept");
        account.findChild<QPushButton*>("okButton")->click();
    }));
    Trigger("newAccountAction");
    ASSERT_TRUE(accept.Ran());
    const CAccountList accounts = ReadAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1]->m_nAccountId, 4u);
}

TEST_F(WindowDialogsTest, RulesMadeInTheAccountDialogReachTheRulesDatabaseOnOk)
{
    OpenOnOneAccount();
    CWhenModal dialog(CWhenModal::For<CAccountDlg>([](CAccountDlg& account) {
        // Set up inside the account dialog's handler before Add is clicked, so it catches the rule
        // sheet that Add opens.
        CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& rule) {
            rule.findChild<QLineEdit*>("titleEdit")->setText("Lottery");
            rule.findChild<QTabWidget*>("pagesTabWidget")->setCurrentIndex(1);
            rule.findChild<QCheckBox*>("subjectCheckBox")->click();
            rule.findChild<QLineEdit*>("subjectEdit")->setText("lottery");
            rule.findChild<QPushButton*>("okButton")->click();
        }));
        account.findChild<QPushButton*>("addRuleButton")->click();
        EXPECT_TRUE(sheet.Ran());
        account.findChild<QPushButton*>("okButton")->click();
    }));
    Trigger("editAccountAction");
    ASSERT_TRUE(dialog.Ran());
    // The rule is written on the account dialog's OK; it belongs to account 2 and takes number 11,
    // one past the last rule number 10, which the stored account now records.
    const CRuleList rules = ReadRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(CRecordText::Read(rules[0]->m_szTitle), "Lottery");
    EXPECT_EQ(CRecordText::Read(rules[0]->m_szSubject), "lottery");
    EXPECT_EQ(rules[0]->m_dwSubjectFlags, std::uint32_t{COND_ENABLED | COND_NORMAL});
    EXPECT_EQ(rules[0]->m_nAccountId, 2u);
    EXPECT_EQ(rules[0]->m_nRuleId, 11u);
    EXPECT_EQ(ReadAccounts()[0]->m_nLastRuleId, 11u);
}

TEST_F(WindowDialogsTest, RuleChangesWaitForTheNextSaveAfterCancel)
{
    OpenOnOneAccount();
    // Adds one rule that has only a title, by pressing Add and accepting the sheet it opens.
    const auto addNamed = [](CAccountDlg& account, const char* title) {
        CWhenModal sheet(CWhenModal::For<CPPageRules>([title](CPPageRules& rule) {
            rule.findChild<QLineEdit*>("titleEdit")->setText(title);
            rule.findChild<QPushButton*>("okButton")->click();
        }));
        account.findChild<QPushButton*>("addRuleButton")->click();
    };
    CWhenModal first(CWhenModal::For<CAccountDlg>([&addNamed](CAccountDlg& account) {
        addNamed(account, "One");
        addNamed(account, "Two");
        account.findChild<QPushButton*>("okButton")->click();
    }));
    Trigger("editAccountAction");
    ASSERT_TRUE(first.Ran());
    ASSERT_EQ(ReadRules().size(), 2u);

    // Deactivate "One", delete "Two", then cancel: the file keeps both.
    CWhenModal second(CWhenModal::For<CAccountDlg>([this](CAccountDlg& account) {
        auto* rows = account.findChild<QListWidget*>("rulesList");
        // Unchecking reaches OnRuleChecked, which clears the active flag in the window's
        // collection at once.
        rows->item(0)->setCheckState(Qt::Unchecked);
        rows->item(1)->setSelected(true);
        // Queued before the click so that the delete question is answered Yes.
        m_answers.push_back(QMessageBox::Yes);
        account.findChild<QPushButton*>("deleteRuleButton")->click();
        account.reject();
    }));
    Trigger("editAccountAction");
    ASSERT_TRUE(second.Ran());
    // Cancel leaves the file with both rules and One still active, yet the window's collection
    // already lacks Two: rule edits happen in the shared collection, not on OK.
    CRuleList saved = ReadRules();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->m_dwRuleFlags & RULE_ACTIVE, std::uint32_t{RULE_ACTIVE});
    ASSERT_EQ(m_pWindow->Rules().size(), 1u);

    // The next OK writes the collection as the dialog left it.
    CWhenModal third(CWhenModal::For<CAccountDlg>(
        [](CAccountDlg& account) { account.findChild<QPushButton*>("okButton")->click(); }));
    Trigger("editAccountAction");
    ASSERT_TRUE(third.Ran());
    // The third dialog changes nothing, yet its OK writes One alone and inactive, as the cancelled
    // dialog left it.
    saved = ReadRules();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(CRecordText::Read(saved[0]->m_szTitle), "One");
    EXPECT_EQ(saved[0]->m_dwRuleFlags & RULE_ACTIVE, 0u);
}

TEST_F(WindowDialogsTest, EditedAccountIsSavedAndShown)
{
    OpenOnOneAccount();
    CWhenModal dialog(CWhenModal::For<CAccountDlg>([](CAccountDlg& account) {
        EXPECT_EQ(account.findChild<QLineEdit*>("titleEdit")->text(), "Office");
        account.findChild<QLineEdit*>("titleEdit")->setText("Work");
        account.findChild<QLineEdit*>("portEdit")->setText("995");
        account.findChild<QPushButton*>("okButton")->click();
    }));
    Trigger("editAccountAction");
    ASSERT_TRUE(dialog.Ran());
    // Title and port are stored in the account record, and the account box is refilled with the
    // new title.
    const CAccountList accounts = ReadAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(CRecordText::Read(accounts[0]->m_szTitle), "Work");
    EXPECT_EQ(accounts[0]->m_nPort, 995u);
    EXPECT_EQ(Find<QComboBox>("accountBox")->currentText(), "Work");
}

TEST_F(WindowDialogsTest, GroupSelectChecksExactlyTheMatchingRows)
{
    OpenOnOneAccount();
    FillList(kRows);
    List()->SetChecked(2, true);
    List()->SetChecked(4, true);
    SelectRow(0);
    std::string title;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([&title](CPPageRules& criteria) {
        title = criteria.findChild<QLineEdit*>("titleEdit")->text().toStdString();
        EXPECT_EQ(criteria.findChild<QLineEdit*>("fromEdit")->text(), "Promo <deals@spam.example>");
        TickAndAccept(criteria, "fromCheckBox");
    }));
    RunMenuCommand("groupSelectAction");
    ASSERT_TRUE(sheet.Ran());
    EXPECT_EQ(title, "Group Select");
    // Rows 0 and 2 match; row 4 was checked and stays so.
    EXPECT_EQ(CheckedRows(), (std::vector<int>{0, 2, 4}));
    // The count covers the matches only, 2, not the three rows that end up checked.
    EXPECT_EQ(Status(), "Selected 2 messages that met the criteria");
    // The criteria are not kept as a rule, but used a rule number.
    EXPECT_TRUE(m_pWindow->Rules().empty());
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nLastRuleId, 11u);
}

TEST_F(WindowDialogsTest, GroupSelectCountsCheckedMatchesAgain)
{
    OpenOnOneAccount();
    FillList(kRows);
    List()->SetChecked(0, true);
    List()->SetChecked(2, true);
    SelectRow(2);
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& criteria) {
        // Part of an address is enough: it matches the "spam.example" senders of rows 0 and 2 and
        // the "spam.example.net" sender of row 3, but not row 1.
        criteria.findChild<QLineEdit*>("fromEdit")->setText("spam.example");
        TickAndAccept(criteria, "fromCheckBox");
    }));
    RunMenuCommand("groupSelectAction");
    EXPECT_EQ(CheckedRows(), (std::vector<int>{0, 2, 3}));
    // Rows 0 and 2 were checked already, yet all three matches are counted.
    EXPECT_EQ(Status(), "Selected 3 messages that met the criteria");
}

TEST_F(WindowDialogsTest, GroupSelectBySizeAndByDate)
{
    OpenOnOneAccount();
    FillList(kRows);
    SelectRow(0);
    // "Greater than" the selected message's 12 KB.
    CWhenModal bySize(CWhenModal::For<CPPageRules>([](CPPageRules& criteria) {
        criteria.findChild<QTabWidget*>("pagesTabWidget")->setCurrentIndex(2);
        // The size box is proposed from the selected row's "12 KB" as 12.
        EXPECT_EQ(criteria.findChild<QLineEdit*>("sizeEdit")->text(), "12");
        EXPECT_EQ(criteria.findChild<QComboBox*>("sizeOperatorCombo")->currentText(), "Greater than");
        TickAndAccept(criteria, "sizeCheckBox", 2);
    }));
    RunMenuCommand("groupSelectAction");
    // Row 2 at 40 KB and row 3 at 13 KB are over 12; row 0's own 12 KB and rows 1 and 4 are not.
    EXPECT_EQ(CheckedRows(), (std::vector<int>{2, 3}));

    // The checks from the size run are cleared so that the date run starts with none.
    List()->SetChecked(2, false);
    List()->SetChecked(3, false);
    CWhenModal byDate(CWhenModal::For<CPPageRules>([](CPPageRules& criteria) {
        criteria.findChild<QTabWidget*>("pagesTabWidget")->setCurrentIndex(2);
        criteria.findChild<QComboBox*>("dateOperatorCombo")->setCurrentText("Older than");
        criteria.findChild<QLineEdit*>("daysEdit")->setText("30");
        TickAndAccept(criteria, "dateCheckBox", 2);
    }));
    RunMenuCommand("groupSelectAction");
    // Only row 0, dated 2003, is older than 30 days; the rows dated now and row 3, dated 2099, are
    // not.
    EXPECT_EQ(CheckedRows(), (std::vector<int>{0}));
    EXPECT_EQ(Status(), "Selected 1 messages that met the criteria");
}

TEST_F(WindowDialogsTest, GroupSelectWithNoMatchSaysSo)
{
    OpenOnOneAccount();
    FillList(kRows);
    SelectRow(1);
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& criteria) {
        criteria.findChild<QLineEdit*>("fromEdit")->setText("nobody@nowhere");
        TickAndAccept(criteria, "fromCheckBox");
    }));
    RunMenuCommand("groupSelectAction");
    EXPECT_TRUE(CheckedRows().empty());
    // With no match no row changes, and the status says so instead of giving a count.
    EXPECT_EQ(Status(), "No messages met the criteria");
}

TEST_F(WindowDialogsTest, GroupSelectCancelledOrWithoutConditionsChangesNothing)
{
    OpenOnOneAccount();
    FillList(kRows);
    SelectRow(0);
    const QString before = Status();
    // Three ways to end the sheet without a usable condition: Cancel, OK with nothing ticked, and
    // a ticked condition with the rule switched inactive.
    CWhenModal cancel(CWhenModal::For<CPPageRules>([](CPPageRules& criteria) {
        criteria.findChild<QCheckBox*>("fromCheckBox")->click();
        criteria.reject();
    }));
    RunMenuCommand("groupSelectAction");
    ASSERT_TRUE(cancel.Ran());
    CWhenModal bare(CWhenModal::For<CPPageRules>(
        [](CPPageRules& criteria) { criteria.findChild<QPushButton*>("okButton")->click(); }));
    RunMenuCommand("groupSelectAction");
    ASSERT_TRUE(bare.Ran());
    CWhenModal inactive(CWhenModal::For<CPPageRules>([](CPPageRules& criteria) {
        criteria.findChild<QCheckBox*>("activeCheckBox")->click();
        TickAndAccept(criteria, "fromCheckBox");
    }));
    RunMenuCommand("groupSelectAction");
    ASSERT_TRUE(inactive.Ran());
    EXPECT_TRUE(CheckedRows().empty());
    EXPECT_EQ(Status(), before);
    // None of the three checks a row or changes the status, yet each opening takes a rule number,
    // so 10 becomes 13.
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nLastRuleId, 13u);
}

TEST_F(WindowDialogsTest, AddMessageRuleProposesTheRowAndSavesTheRules)
{
    OpenOnOneAccount();
    FillList(kRows);
    SelectRow(0);
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& rule) {
        // The sheet proposes the selected row's subject as the title, plus its sender and
        // recipient, with no condition ticked.
        EXPECT_EQ(rule.windowTitle(), "Add New Rule");
        EXPECT_EQ(rule.findChild<QLineEdit*>("titleEdit")->text(), "Weekly offer");
        EXPECT_EQ(rule.findChild<QLineEdit*>("fromEdit")->text(), "Promo <deals@spam.example>");
        EXPECT_EQ(rule.findChild<QLineEdit*>("toEdit")->text(), "office@example.com");
        EXPECT_FALSE(rule.findChild<QCheckBox*>("fromCheckBox")->isChecked());
        TickAndAccept(rule, "fromCheckBox");
    }));
    RunMenuCommand("addMessageRuleAction");
    ASSERT_TRUE(sheet.Ran());
    // Only the sender condition was ticked, yet row 0's subject and 12 KB size are stored too,
    // days stay 0, and the rule takes number 11.
    const CRuleList rules = ReadRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(CRecordText::Read(rules[0]->m_szTitle), "Weekly offer");
    EXPECT_EQ(CRecordText::Read(rules[0]->m_szFrom), "Promo <deals@spam.example>");
    EXPECT_EQ(CRecordText::Read(rules[0]->m_szSubject), "Weekly offer");
    EXPECT_EQ(rules[0]->m_dwFromFlags, std::uint32_t{COND_ENABLED | COND_NORMAL});
    EXPECT_EQ(rules[0]->m_nSizeKB, 12);
    EXPECT_EQ(rules[0]->m_nDays, 0);
    EXPECT_EQ(rules[0]->m_nRuleId, 11u);
    EXPECT_EQ(rules[0]->m_nAccountId, 2u);
}

TEST_F(WindowDialogsTest, ALongSenderIsProposedCutToItsField)
{
    OpenOnOneAccount();
    // A sender of 141 characters: 8 before the x's, 120 x's and 13 after.
    const std::string sender = "Sender <" + std::string(120, 'x') + "@example.com>";
    List()->InsertRow(0, {QString::fromStdString(sender), "Subject", "to@example.com", "01/02/2003 09:00 PM", "1 KB"},
                      0);
    SelectRow(0);
    QString proposed;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([&proposed](CPPageRules& rule) {
        proposed = rule.findChild<QLineEdit*>("fromEdit")->text();
        rule.reject();
    }));
    RunMenuCommand("addMessageRuleAction");
    ASSERT_TRUE(sheet.Ran());
    // The from box gets only the first 99 characters of the sender.
    EXPECT_EQ(proposed.toStdString(), sender.substr(0, 99));
}

TEST_F(WindowDialogsTest, AddMessageRuleCancelledStillWritesTheRules)
{
    OpenOnOneAccount();
    FillList(kRows);
    SelectRow(1);
    // The rules file is removed first, so finding it afterwards shows that a cancelled sheet still
    // writes the rules.
    std::filesystem::remove(GetDataFolder() + kRulesFileName);
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& rule) { rule.reject(); }));
    RunMenuCommand("addMessageRuleAction");
    ASSERT_TRUE(sheet.Ran());
    EXPECT_TRUE(std::filesystem::exists(GetDataFolder() + kRulesFileName));
    EXPECT_TRUE(ReadRules().empty());
    // The cancelled sheet still took rule number 11.
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nLastRuleId, 11u);
}

TEST_F(WindowDialogsTest, AddToBlackListAppendsTheSenderToTheAccountsList)
{
    OpenOnOneAccount();
    FillList(kRows);
    SelectRow(3);
    std::string caption;
    CWhenModal dialog(CWhenModal::For<CNewAddressDlg>([&caption](CNewAddressDlg& address) {
        caption = address.windowTitle().toStdString();
        EXPECT_EQ(address.findChild<QLineEdit*>("addressEdit")->text(), "More <more.deals@spam.example.net>");
        // The proposed text is the whole sender with its name; it is replaced by a bare address in
        // mixed case.
        address.findChild<QLineEdit*>("addressEdit")->setText("More.Deals@Spam.example.net");
        address.findChild<QPushButton*>("okButton")->click();
    }));
    RunMenuCommand("addToBlackListAction");
    ASSERT_TRUE(dialog.Ran());
    EXPECT_EQ(caption, "Add New Black listed Email address");
    // Account 2's black list gets the address in lower case, ended by CR LF.
    EXPECT_EQ(ReadBytes(GetListPath(kBlackList, 2)), "more.deals@spam.example.net\r\n");

    // This time the proposed text is accepted unchanged, so the white list stores the name and the
    // address, both lower-cased.
    CWhenModal white(CWhenModal::For<CNewAddressDlg>(
        [](CNewAddressDlg& address) { address.findChild<QPushButton*>("okButton")->click(); }));
    RunMenuCommand("addToWhiteListAction");
    ASSERT_TRUE(white.Ran());
    EXPECT_EQ(ReadBytes(GetListPath(kWhiteList, 2)), "more <more.deals@spam.example.net>\r\n");
}

TEST_F(WindowDialogsTest, AboutOpensFromTheHelpMenu)
{
    OpenOnOneAccount();
    std::string version;
    CWhenModal about(CWhenModal::For<CAboutDlg>([&version](CAboutDlg& dialog) {
        version = dialog.findChild<QLabel*>("versionLabel")->text().toStdString();
        dialog.findChild<QPushButton*>("okButton")->click();
    }));
    Trigger("aboutAction");
    ASSERT_TRUE(about.Ran());
    // Holds only while ZOLVANE_VERSION is the same four numbers, joined by dots, that
    // GetVersionText builds.
    EXPECT_EQ(version, std::string("Version : ") + ZOLVANE_VERSION);
}
