// The account dialog on one account and the rule collection of all accounts.

#include "filter/AddressLists.h"
#include "storage/Account.h"
#include "storage/CertificatePin.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/MessageRule.h"
#include "storage/RecordFile.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/AccountDlg.h"
#include "ui/ListEditDlg.h"
#include "ui/PPageRules.h"
#include "ui/widgets/ClickLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

constexpr std::uint32_t kAccountId = 4;

// Fixture that builds one fresh account per test and opens a CAccountDlg on that account and on
// the shared rule collection. Tests can then check what the dialog shows and what it writes back
// into m_account and m_rules.
class AccountDialogTest : public CDialogTest
{
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        // Each test starts from a new account numbered kAccountId, so per-account files such as
        // the lists and the certificate pin are found by that number.
        m_account = CAccount::CreateNew(kAccountId);
    }

    // A filled-in account whose every box passes.
    void FillAccount()
    {
        // The old texts are written straight into the fixed char fields. Later tests depend on
        // what stays in those fields after a shorter text is stored over them.
        std::strcpy(m_account->m_szTitle, "Office");
        std::strcpy(m_account->m_szServer, "pop.example.com");
        std::strcpy(m_account->m_szLogin, "joe");
        std::strcpy(m_account->m_szPassword, "secret");
        // Only the rules switch is on, so the list switches start clear unless a test sets
        // m_dwOptions again after this call.
        m_account->m_dwOptions = ACCOUNT_USE_RULES;
    }

    // Creates a rule for any account by copying m_account and changing only its number. For
    // example, AddRule(9, ...) gives a rule the dialog must leave out of its list. The reference
    // points at the object held by the last element, and stays usable only while the test removes
    // nothing from m_rules.
    CMessageRule& AddRule(std::uint32_t accountId, const char* title, bool active = true)
    {
        CAccount owner = *m_account;
        owner.m_nAccountId = accountId;
        m_rules.push_back(CMessageRule::CreateNew(owner));
        std::strcpy(m_rules.back()->m_szTitle, title);
        // Clearing every flag makes the rule inactive, so its row shows an unchecked box.
        if (!active)
            m_rules.back()->m_dwRuleFlags = 0;
        return *m_rules.back();
    }

    // Opens the dialog on *m_account and m_rules as they are now. Calling it again destroys the
    // previous dialog and shows a new one, so one test can open the same account twice.
    void Open()
    {
        m_dialog = std::make_unique<CAccountDlg>(*m_account, m_rules);
        m_dialog->show();
    }

    // Looks up a named child of the open dialog. The widget type defaults to QLineEdit because
    // most lookups here are text boxes.
    template <class Widget = QLineEdit>
    Widget* Control(const char* name)
    {
        return Child<Widget>(*m_dialog, name);
    }

    void Press(const char* name) { Control<QAbstractButton>(name)->click(); }

    // Presses OK: the message shown ("" for none).
    std::string PressOk()
    {
        Press("okButton");
        return TakeMessage();
    }

    // After a rejected OK, the dialog must stay open with no result, and the focus must sit on the
    // box that failed. That is how the user is sent to the field to correct.
    void ExpectHeldAt(const char* box)
    {
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(m_dialog->result(), 0);
        EXPECT_EQ(m_dialog->focusWidget(), Control(box)) << box << " lacks the focus";
    }

    QListWidget* Rows() { return Control<QListWidget>("rulesList"); }

    // Reads the rows as the dialog shows them, which are only the rules of this account.
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> texts;
        for (int row = 0; row < Rows()->count(); ++row)
            texts.push_back(Rows()->item(row)->text().toStdString());
        return texts;
    }

    // Reads the titles of the whole collection, including other accounts' rules, to show what a
    // delete or add really did to m_rules.
    std::vector<std::string> RuleTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& rule : m_rules)
            titles.push_back(CRecordText::Read(rule->m_szTitle));
        return titles;
    }

    // Owned here and replaced when an account file is loaded. The dialog writes into it on OK.
    std::unique_ptr<CAccount> m_account;
    // The collection of all accounts' rules. Adding, editing, deleting and activating rules in the
    // dialog all change it.
    CRuleList m_rules;
    std::unique_ptr<CAccountDlg> m_dialog;
};

using Texts = std::vector<std::string>;

// Types text into the sheet's title and presses OK.
void NameAndAccept(CPPageRules& sheet, const char* title)
{
    sheet.findChild<QLineEdit*>("titleEdit")->setText(title);
    sheet.findChild<QPushButton*>("okButton")->click();
}

} // namespace

// A new account opens with port 110, a 15-minute check and rules switched off. Once the four
// required boxes are filled, OK stores those defaults together with the typed texts.
TEST_F(AccountDialogTest, NewAccountShowsItsDefaultsAndIsStoredWithThem)
{
    Open();
    EXPECT_EQ(m_dialog->windowTitle(), "Account Information");
    EXPECT_EQ(Control("portEdit")->text(), "110");
    EXPECT_EQ(Control("minutesEdit")->text(), "15");
    // The port box keeps its digits right-aligned.
    EXPECT_EQ(Control("portEdit")->alignment() & Qt::AlignRight, Qt::AlignRight);
    // Each limit matches the text its field can hold: 49 for the title, 259 for server, login and
    // password, and 5 and 3 digits for port and minutes.
    EXPECT_EQ(Control("titleEdit")->maxLength(), 49);
    EXPECT_EQ(Control("serverEdit")->maxLength(), 259);
    EXPECT_EQ(Control("loginEdit")->maxLength(), 259);
    EXPECT_EQ(Control("passwordEdit")->maxLength(), 259);
    EXPECT_EQ(Control("portEdit")->maxLength(), 5);
    EXPECT_EQ(Control("minutesEdit")->maxLength(), 3);
    EXPECT_EQ(Control("passwordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Control<QCheckBox>("useRulesCheckBox")->isChecked());
    Control("titleEdit")->setText("Home");
    Control("serverEdit")->setText("127.0.0.1");
    Control("loginEdit")->setText("ann");
    Control("passwordEdit")->setText("pw");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_account->m_nPort, 110u);
    EXPECT_EQ(m_account->m_nCheckMinutes, 15);
    EXPECT_EQ(CRecordText::Read(m_account->m_szTitle), "Home");
    EXPECT_EQ(CRecordText::Read(m_account->m_szServer), "127.0.0.1");
    EXPECT_EQ(CRecordText::Read(m_account->m_szLogin), "ann");
    EXPECT_EQ(CRecordText::Read(m_account->m_szPassword), "pw");
    // The rules box starts unchecked, so every option bit is stored clear.
    EXPECT_EQ(m_account->m_dwOptions, 0u);
    EXPECT_EQ(m_account->m_nAccountId, kAccountId);
}

// OK checks the boxes in this fixed order: title, server, port, login, password, then minutes. It
// stops at the first failure, puts the focus there, and writes nothing until every box passes.
TEST_F(AccountDialogTest, EachBoxIsCheckedInOrderAndNothingIsStoredUntilAllPass)
{
    Open();
    EXPECT_EQ(PressOk(), "Please enter a Title for this Account");
    ExpectHeldAt("titleEdit");
    Control("titleEdit")->setText(" ");
    EXPECT_EQ(PressOk(), "Please enter the name of your POP3 server");
    ExpectHeldAt("serverEdit");
    Control("serverEdit")->setText("pop.example.com");
    Control("portEdit")->setText("0");
    EXPECT_EQ(PressOk(), "Port Number must be between 1 and 65535");
    ExpectHeldAt("portEdit");
    // An empty port fails like an out-of-range one. 65536 is rejected and 65535 is the highest
    // port that passes.
    Control("portEdit")->setText("");
    EXPECT_EQ(PressOk(), "Port Number must be between 1 and 65535");
    Control("portEdit")->setText("65536");
    EXPECT_EQ(PressOk(), "Port Number must be between 1 and 65535");
    Control("portEdit")->setText("65535");
    EXPECT_EQ(PressOk(), "Please enter the login name of your POP3 account");
    ExpectHeldAt("loginEdit");
    Control("loginEdit")->setText("joe");
    EXPECT_EQ(PressOk(), "Please enter the login password");
    ExpectHeldAt("passwordEdit");
    Control("passwordEdit")->setText("pw");
    // Minutes are checked only after the rules box is switched on here. That makes the minutes box
    // part of what OK checks.
    Press("useRulesCheckBox");
    Control("minutesEdit")->setText("4");
    EXPECT_EQ(PressOk(), "Check Minutes must be between 5 and 999");
    ExpectHeldAt("minutesEdit");
    // The box holds 3 characters, so typing 1000 leaves 100. The over-range case is reached only
    // through the empty box.
    Control("minutesEdit")->setText("1000");
    EXPECT_EQ(Control("minutesEdit")->text(), "100");
    Control("minutesEdit")->setText("");
    EXPECT_EQ(PressOk(), "Check Minutes must be between 5 and 999");
    // Nothing was written so far.
    EXPECT_EQ(CRecordText::Read(m_account->m_szTitle), "");
    EXPECT_EQ(m_account->m_nPort, 110u);

    Control("minutesEdit")->setText("999");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_account->m_nPort, 65535u);
    EXPECT_EQ(m_account->m_nCheckMinutes, 999);
    EXPECT_EQ(CRecordText::Read(m_account->m_szTitle), " ");
}

// The lower limits of both ranges are accepted: port 1 and 5 minutes.
TEST_F(AccountDialogTest, LowestPortAndFewestMinutesPass)
{
    FillAccount();
    Open();
    Control("portEdit")->setText("1");
    Control("minutesEdit")->setText("5");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_nPort, 1u);
    EXPECT_EQ(m_account->m_nCheckMinutes, 5);
}

// Each insert is one typed piece. Letters, the minus sign and the blank are refused, so only 9, 9
// and 5 stay and the box reads 995.
TEST_F(AccountDialogTest, PortAndMinutesTakeDigitsOnly)
{
    Open();
    QLineEdit* port = Control("portEdit");
    port->clear();
    for (const char* typed : {"9", "a", "-", "9", " ", "5"})
        port->insert(typed);
    EXPECT_EQ(port->text(), "995");
}

// A password is trimmed before it is stored. Three blanks become an empty password that still
// passes the password check, and blanks inside the text are kept.
TEST_F(AccountDialogTest, PasswordOfBlanksPassesAndIsStoredEmpty)
{
    FillAccount();
    Open();
    Control("passwordEdit")->setText("   ");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(CRecordText::Read(m_account->m_szPassword), "");
    Control("passwordEdit")->setText("  two words ");
    // The dialog stays open after the first OK, so a second OK on the same dialog stores the
    // second password.
    Press("okButton");
    EXPECT_EQ(CRecordText::Read(m_account->m_szPassword), "two words");
}

// A new title is written over the old one in place, but the password field is cleared over its
// whole length. No byte of the longer old password is left behind the new one.
TEST_F(AccountDialogTest, ShorterTextsAreCopiedInPlaceButNoOldPasswordStaysBehind)
{
    FillAccount();
    std::strcpy(m_account->m_szPassword, "a long old secret");
    Open();
    Control("titleEdit")->setText("Of");
    Control("passwordEdit")->setText("new");
    EXPECT_EQ(PressOk(), "");
    // The title's field keeps what stood after its new terminator.
    EXPECT_EQ(std::string(m_account->m_szTitle, 7), std::string("Of\0ice\0", 7));
    // The field is 260 bytes: the 3 bytes of new followed by 257 zero bytes, with nothing left of
    // a long old secret.
    EXPECT_EQ(std::string(m_account->m_szPassword, sizeof m_account->m_szPassword),
              std::string("new") + std::string(257, '\0'));
}

TEST_F(AccountDialogTest, LongTextsAreCutToTheirFieldsWithoutSplittingACharacter)
{
    FillAccount();
    Open();
    // 49 u-umlauts pass the 49-character box limit, but each takes 2 bytes when stored, 98 bytes
    // in all.
    Control("titleEdit")->setText(QString(49, QChar(0x00FC)));
    Control("serverEdit")->setText(QString(300, 'h'));
    EXPECT_EQ(PressOk(), "");
    // Only 24 characters, 48 bytes, are stored. A 25th would need two more bytes and would go past
    // the field's limit, so it is dropped whole rather than split.
    EXPECT_EQ(CRecordText::Read(m_account->m_szTitle), QString(24, QChar(0x00FC)).toStdString());
    // The server box is filled directly with 300 characters, more than the 259 it allows, and the
    // stored text keeps 259 of them.
    EXPECT_EQ(CRecordText::Read(m_account->m_szServer), std::string(259, 'h'));
}

// Return in a text box does not accept the dialog. Escape rejects it, and the changed title is
// never written back.
TEST_F(AccountDialogTest, EnterDoesNotEndTheDialogButEscapeCancels)
{
    FillAccount();
    Open();
    Control("titleEdit")->setText("Changed");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Control("titleEdit"), &enter);
    EXPECT_TRUE(m_dialog->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Control("titleEdit"), &escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(CRecordText::Read(m_account->m_szTitle), "Office");
}

// Unchecking the rules switch disables every control inside its frame, while the rest of the
// dialog stays usable. OK then clears only the rules bit and keeps both list bits.
TEST_F(AccountDialogTest, UseRulesSwitchesTheWholeFrame)
{
    FillAccount();
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST;
    Open();
    const char* inside[] = {"minutesEdit",        "blackListCheckBox",  "whiteListCheckBox", "filterListCheckBox",
                            "blackListEditLabel", "whiteListEditLabel", "rulesList",         "addRuleButton",
                            "editRuleButton",     "deleteRuleButton"};
    EXPECT_TRUE(Control<QCheckBox>("useRulesCheckBox")->isChecked());
    EXPECT_EQ(Control<QCheckBox>("useRulesCheckBox")->text(), "Use Message Deletion Rules");
    for (const char* name : inside)
        EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name;
    Press("useRulesCheckBox");
    for (const char* name : inside)
        EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(Control("titleEdit")->isEnabled());
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_dwOptions, std::uint32_t{ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST});
}

// Each Edit label is enabled only while its own list box is checked. Switching the whole frame off
// and on again restores each label's state from its box, not a blanket enable.
TEST_F(AccountDialogTest, EditLabelsFollowTheirListSwitches)
{
    FillAccount();
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST;
    Open();
    EXPECT_TRUE(Control<QCheckBox>("blackListCheckBox")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("filterListCheckBox")->isChecked());
    EXPECT_EQ(Control<QCheckBox>("filterListCheckBox")->text(), "Use filter list.");
    EXPECT_FALSE(Control<CClickLabel>("filterListEditLabel")->isEnabled());
    EXPECT_TRUE(Control<CClickLabel>("blackListEditLabel")->isEnabled());
    Press("filterListCheckBox");
    EXPECT_TRUE(Control<CClickLabel>("filterListEditLabel")->isEnabled());
    Press("blackListCheckBox");
    EXPECT_FALSE(Control<CClickLabel>("blackListEditLabel")->isEnabled());
    // Through the frame's switch and back, each label still follows its list.
    Press("useRulesCheckBox");
    Press("useRulesCheckBox");
    EXPECT_FALSE(Control<CClickLabel>("blackListEditLabel")->isEnabled());
    EXPECT_TRUE(Control<CClickLabel>("filterListEditLabel")->isEnabled());
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_dwOptions,
              std::uint32_t{ACCOUNT_USE_RULES | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST});
}

// Each Edit label opens the list editor for its own list. Whatever is accepted there is saved at
// once, so the list files keep the added entries even though the dialog itself ends with Cancel.
TEST_F(AccountDialogTest, EditLabelsOpenTheAccountsListsWhateverTheDialogEndsWith)
{
    FillAccount();
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
    Open();
    const std::pair<const char*, const char*> labels[] = {{"blackListEditLabel", "Banned Email addresses"},
                                                          {"whiteListEditLabel", "Allowed Email addresses"},
                                                          {"filterListEditLabel", "Filtered Keywords"}};
    for (const auto& [name, caption] : labels) {
        std::string shown;
        // Adds the editor's caption as an entry and accepts the editor, so each list file receives
        // one known line.
        CWhenModal editor(CWhenModal::For<CListEditDlg>([&shown](CListEditDlg& dialog) {
            shown = dialog.windowTitle().toStdString();
            dialog.findChild<QLineEdit*>("entryEdit")->setText(dialog.windowTitle());
            dialog.findChild<QAbstractButton*>("addButton")->click();
            dialog.findChild<QPushButton*>("okButton")->click();
        }));
        // Emits the label's clicked signal with its control id, which is how a mouse click on the
        // label reaches the dialog.
        emit Control<CClickLabel>(name)->clicked(Control<CClickLabel>(name)->GetControlId());
        EXPECT_EQ(shown, caption);
    }
    m_dialog->reject();
    // The entry Banned Email addresses is stored lower-cased and ends with a CR LF pair.
    EXPECT_EQ(ReadFile(GetListPath(kBlackList, kAccountId)), "banned email addresses\r\n");
    EXPECT_EQ(ReadFile(GetListPath(kWhiteList, kAccountId)), "allowed email addresses\r\n");
    EXPECT_EQ(ReadFile(GetListPath(kFilterList, kAccountId)), "filtered keywords\r\n");
}

// Tab moves through the dialog top to bottom. Each check box comes before the controls it
// switches, and every list's Edit label comes right after its list box.
TEST_F(AccountDialogTest, TabFollowsTheVisualOrder)
{
    FillAccount();
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
    Open();
    const QStringList order = TabOrder(Control("titleEdit"));
    EXPECT_EQ(order,
              (QStringList{"titleEdit", "serverEdit", "portEdit", "securityCombo", "loginEdit", "passwordEdit",
                           "useRulesCheckBox", "minutesEdit", "blackListCheckBox", "blackListEditLabel",
                           "whiteListCheckBox", "whiteListEditLabel", "filterListCheckBox", "filterListEditLabel",
                           "rulesList", "addRuleButton", "editRuleButton", "deleteRuleButton", "okButton"}));
    ExpectSwitchesBeforeTheirControls(*m_dialog, order);
}

// Space and Return on a focused Edit label both open that label's list editor. Return there does
// not accept the account dialog, which stays open.
TEST_F(AccountDialogTest, EditLabelsOpenTheirListsFromTheKeyboard)
{
    FillAccount();
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
    Open();
    const std::pair<const char*, const char*> labels[] = {{"blackListEditLabel", "Banned Email addresses"},
                                                          {"whiteListEditLabel", "Allowed Email addresses"},
                                                          {"filterListEditLabel", "Filtered Keywords"}};
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        for (const auto& [name, caption] : labels) {
            // Reached by Tab from its list's check box.
            const QStringList order = TabOrder(Control<QWidget>(name));
            // TabOrder starts at the given widget, so an empty result would make front() invalid.
            // The assertion ends this test before that.
            ASSERT_FALSE(order.isEmpty());
            EXPECT_EQ(order.front(), name);
            // Gives the label focus the way Tab would, so the key press goes to the label.
            Control<QWidget>(name)->setFocus(Qt::TabFocusReason);
            std::string shown;
            CWhenModal editor(CWhenModal::For<CListEditDlg>([&shown](CListEditDlg& dialog) {
                shown = dialog.windowTitle().toStdString();
                dialog.reject();
            }));
            PressKey(key);
            EXPECT_EQ(shown, caption) << name << " with key " << key;
            EXPECT_TRUE(m_dialog->isVisible());
        }
    }
}

// Only this account's rules are listed, in collection order, and the rule for account 9 is
// skipped. Each row's check box shows whether its rule is active, and several rows can be selected
// at once.
TEST_F(AccountDialogTest, ListsTheAccountsRulesWithTheirActiveMarks)
{
    FillAccount();
    AddRule(kAccountId, "First");
    AddRule(9, "Other account");
    AddRule(kAccountId, "Second", false);
    Open();
    EXPECT_EQ(RowTexts(), (Texts{"First", "Second"}));
    EXPECT_EQ(Rows()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Rows()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Rows()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// Checking or clearing a row's box changes the rule's RULE_ACTIVE flag at once. Rows 0 and 1 are
// First and Second, because the rule for account 9 has no row.
TEST_F(AccountDialogTest, RowCheckBoxesActivateTheirRulesAtOnce)
{
    FillAccount();
    AddRule(9, "Other account");
    CMessageRule& first = AddRule(kAccountId, "First", false);
    CMessageRule& second = AddRule(kAccountId, "Second");
    Open();
    // Clicking the text of a row whose box is clear leaves its rule inactive.
    Rows()->setCurrentRow(0);
    EXPECT_EQ(first.m_dwRuleFlags & RULE_ACTIVE, 0u);
    Rows()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(first.m_dwRuleFlags & RULE_ACTIVE, std::uint32_t{RULE_ACTIVE});
    Rows()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(second.m_dwRuleFlags & RULE_ACTIVE, 0u);
    // The collection keeps the change after Cancel.
    m_dialog->reject();
    EXPECT_EQ(first.m_dwRuleFlags & RULE_ACTIVE, std::uint32_t{RULE_ACTIVE});
}

// Add takes the account's next rule number, 6 + 1 = 7, and stores it as the account's last number.
// The new rule is active and belongs to this account, and it is appended to the collection, so it
// lands at index 1 after the other account's rule.
TEST_F(AccountDialogTest, AddAppendsANumberedRuleAndShowsIt)
{
    FillAccount();
    m_account->m_nLastRuleId = 6;
    AddRule(9, "Other account");
    Open();
    std::string caption;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([&caption](CPPageRules& dialog) {
        caption = dialog.windowTitle().toStdString();
        NameAndAccept(dialog, "Added");
    }));
    Press("addRuleButton");
    EXPECT_EQ(caption, "Add New Rule");
    EXPECT_EQ(RowTexts(), (Texts{"Added"}));
    EXPECT_EQ(Rows()->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(m_rules.size(), 2u);
    EXPECT_EQ(CRecordText::Read(m_rules[1]->m_szTitle), "Added");
    EXPECT_EQ(m_rules[1]->m_nAccountId, kAccountId);
    EXPECT_EQ(m_rules[1]->m_nRuleId, 7u);
    EXPECT_EQ(m_account->m_nLastRuleId, 7u);
}

// The rule number is taken when the sheet opens. After Cancel no rule or row exists, but the
// account's last number already stands at 1.
TEST_F(AccountDialogTest, AddCancelledAddsNothingButUsesUpARuleNumber)
{
    FillAccount();
    Open();
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& dialog) {
        dialog.findChild<QLineEdit*>("titleEdit")->setText("Never");
        dialog.reject();
    }));
    Press("addRuleButton");
    // Ran shows the sheet really opened, so the empty list comes from the Cancel and not from a
    // sheet that never appeared.
    EXPECT_TRUE(sheet.Ran());
    EXPECT_EQ(Rows()->count(), 0);
    EXPECT_TRUE(m_rules.empty());
    EXPECT_EQ(m_account->m_nLastRuleId, 1u);
    // The account's other fields stay as they were after Cancel.
    m_dialog->reject();
    EXPECT_EQ(CRecordText::Read(m_account->m_szTitle), "Office");
}

// Edit opens the sheet on the current row's rule itself, filled with its title. Accepting renames
// that same rule object, and the collection keeps its size of 3.
TEST_F(AccountDialogTest, EditWorksOnTheRuleInPlace)
{
    FillAccount();
    AddRule(9, "Other account");
    AddRule(kAccountId, "First");
    CMessageRule& second = AddRule(kAccountId, "Second");
    Open();
    // Row 1 is Second, because the rule for account 9 is not listed.
    Rows()->setCurrentRow(1);
    std::string caption;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([&caption](CPPageRules& dialog) {
        caption = dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.findChild<QLineEdit*>("titleEdit")->text(), "Second");
        NameAndAccept(dialog, "Second, renamed");
    }));
    Press("editRuleButton");
    EXPECT_EQ(caption, "Edit Rule");
    EXPECT_EQ(CRecordText::Read(second.m_szTitle), "Second, renamed");
    EXPECT_EQ(RowTexts(), (Texts{"First", "Second, renamed"}));
    EXPECT_EQ(m_rules.size(), 3u);
}

// Switching to page 1 makes the sheet store the page just left into the rule. The new title After
// survives even when the sheet is then cancelled.
TEST_F(AccountDialogTest, EditCancelledKeepsWhatALeftPageStored)
{
    FillAccount();
    CMessageRule& rule = AddRule(kAccountId, "Before");
    Open();
    Rows()->setCurrentRow(0);
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& dialog) {
        dialog.findChild<QLineEdit*>("titleEdit")->setText("After");
        dialog.findChild<QTabWidget*>("pagesTabWidget")->setCurrentIndex(1);
        dialog.findChild<QPushButton*>("cancelButton")->click();
    }));
    Press("editRuleButton");
    EXPECT_TRUE(sheet.Ran());
    EXPECT_EQ(CRecordText::Read(rule.m_szTitle), "After");
}

// With no current row, Edit opens nothing. A double-click on a row opens the sheet for that row.
TEST_F(AccountDialogTest, DoubleClickEditsAndNoRowUnderTheCaretDoesNothing)
{
    FillAccount();
    AddRule(kAccountId, "Only");
    Open();
    Press("editRuleButton");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    bool opened = false;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([&opened](CPPageRules& dialog) {
        opened = true;
        dialog.reject();
    }));
    Rows()->setCurrentRow(0);
    emit Rows()->itemDoubleClicked(Rows()->item(0));
    EXPECT_TRUE(opened);
}

// Delete asks first and removes only the selected rows' rules. The rule of account 9 is kept, and
// the focus goes back to the list.
TEST_F(AccountDialogTest, DeleteAsksThenRemovesTheSelectedRules)
{
    FillAccount();
    AddRule(kAccountId, "One");
    AddRule(9, "Other account");
    AddRule(kAccountId, "Two");
    AddRule(kAccountId, "Three");
    Open();
    // Rows 0 and 2 are One and Three. Two sits in row 1 because Other account has no row.
    Rows()->item(0)->setSelected(true);
    Rows()->item(2)->setSelected(true);
    // Answering No leaves all four rules. The question offers Yes and No with No as the default.
    QueueAnswer(QMessageBox::No);
    Press("deleteRuleButton");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].m_strText, "Delete the selected Rule(s)?");
    EXPECT_EQ(m_boxes[0].m_buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_boxes[0].m_defaultButton, QMessageBox::No);
    EXPECT_EQ(m_boxes[0].m_icon, QMessageBox::Question);
    EXPECT_EQ(m_rules.size(), 4u);

    QueueAnswer(QMessageBox::Yes);
    Press("deleteRuleButton");
    EXPECT_EQ(RuleTitles(), (Texts{"Other account", "Two"}));
    EXPECT_EQ(RowTexts(), (Texts{"Two"}));
    EXPECT_EQ(m_dialog->focusWidget(), Rows());
    // The row that stayed still reaches its own rule.
    Rows()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(m_rules[1]->m_dwRuleFlags & RULE_ACTIVE, 0u);
    EXPECT_EQ(m_rules[0]->m_dwRuleFlags & RULE_ACTIVE, std::uint32_t{RULE_ACTIVE});
}

// With no row selected, Delete returns without asking and removes nothing.
TEST_F(AccountDialogTest, DeleteWithNothingSelectedAsksNothing)
{
    FillAccount();
    AddRule(kAccountId, "One");
    Open();
    Press("deleteRuleButton");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_rules.size(), 1u);
}

// Opening the sheet with the last argument false works on the given criteria: the sheet opens
// titled Group Select with the From text filled in. Accepting writes the title, the enabled From
// condition, the active flag and rule number 1 back into the criteria, and nothing is added to the
// collection.
TEST_F(AccountDialogTest, AddRuleForAMessageInGroupSelectionGivesBackTheCriteria)
{
    FillAccount();
    CAccountDlg dialog(*m_account, m_rules);
    CMessageRule criteria;
    // Zeroing the whole record gives clear flags and counts, so every nonzero value read
    // afterwards came from the sheet.
    std::memset(&criteria, 0, sizeof criteria);
    std::strcpy(criteria.m_szFrom, "deals@spam.example");
    std::strcpy(criteria.m_szSubject, "Weekly offer");
    criteria.m_nSizeKB = 12;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& sheetDialog) {
        EXPECT_EQ(sheetDialog.windowTitle(), "Add New Rule");
        EXPECT_EQ(sheetDialog.findChild<QLineEdit*>("titleEdit")->text(), "Group Select");
        EXPECT_EQ(sheetDialog.findChild<QLineEdit*>("fromEdit")->text(), "deals@spam.example");
        sheetDialog.findChild<QCheckBox*>("fromCheckBox")->click();
        sheetDialog.findChild<QPushButton*>("okButton")->click();
    }));
    bool cancelled = true;
    // cancelled starts true, so a false afterwards must have been set by the call.
    dialog.AddRule(true, cancelled, criteria, false);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(m_rules.empty());
    EXPECT_EQ(m_account->m_nLastRuleId, 1u);
    EXPECT_EQ(CRecordText::Read(criteria.m_szTitle), "Group Select");
    EXPECT_EQ(criteria.m_dwFromFlags, std::uint32_t{COND_ENABLED | COND_NORMAL});
    EXPECT_EQ(criteria.m_dwRuleFlags, std::uint32_t{RULE_ACTIVE});
    EXPECT_EQ(criteria.m_nSizeKB, 12);
    EXPECT_EQ(criteria.m_nDays, 0);
    EXPECT_EQ(criteria.m_nRuleId, 1u);
}

// A cancelled sheet reports cancelled and leaves the criteria unchanged byte for byte. The rule
// number is still taken, so the account's last number is 1.
TEST_F(AccountDialogTest, AddRuleCancelledLeavesTheCriteriaAndTheFlag)
{
    FillAccount();
    CAccountDlg dialog(*m_account, m_rules);
    CMessageRule criteria;
    std::memset(&criteria, 0, sizeof criteria);
    std::strcpy(criteria.m_szSubject, "Weekly offer");
    const CMessageRule before = criteria;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& sheetDialog) { sheetDialog.reject(); }));
    bool cancelled = true;
    dialog.AddRule(true, cancelled, criteria, false);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(std::memcmp(&criteria, &before, sizeof criteria), 0);
    EXPECT_EQ(m_account->m_nLastRuleId, 1u);
}

// With the last argument true, accepting the sheet adds a new rule for this account built from the
// template. The title comes from the subject, and From and To are copied whole. The From condition
// is off: COND_NORMAL without COND_ENABLED.
TEST_F(AccountDialogTest, AddRuleForAMessageKeepsTheNewRule)
{
    FillAccount();
    CAccountDlg dialog(*m_account, m_rules);
    CMessageRule templ;
    std::memset(&templ, 0, sizeof templ);
    std::strcpy(templ.m_szFrom, "Promo <deals@spam.example>");
    std::strcpy(templ.m_szTo, "office@example.com");
    std::strcpy(templ.m_szSubject, "Weekly offer");
    templ.m_nSizeKB = 3;
    CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& sheetDialog) {
        EXPECT_EQ(sheetDialog.findChild<QLineEdit*>("titleEdit")->text(), "Weekly offer");
        EXPECT_FALSE(sheetDialog.findChild<QCheckBox*>("fromCheckBox")->isChecked());
        sheetDialog.findChild<QPushButton*>("okButton")->click();
    }));
    bool cancelled = true;
    dialog.AddRule(true, cancelled, templ, true);
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(m_rules.size(), 1u);
    const CMessageRule& rule = *m_rules[0];
    EXPECT_EQ(CRecordText::Read(rule.m_szTitle), "Weekly offer");
    EXPECT_EQ(CRecordText::Read(rule.m_szFrom), "Promo <deals@spam.example>");
    EXPECT_EQ(CRecordText::Read(rule.m_szTo), "office@example.com");
    EXPECT_EQ(rule.m_nSizeKB, 3);
    EXPECT_EQ(rule.m_nDays, 0);
    EXPECT_EQ(rule.m_nAccountId, kAccountId);
    EXPECT_EQ(rule.m_dwFromFlags, std::uint32_t{COND_NORMAL});
}

// The connection security: a drop-down beside the port, stored in the
// account's two security bits on OK; and the explicit acceptance of a
// certificate that cannot be verified.
namespace {

// The fingerprint the fake probe reports for any verdict other than Unknown. The tests look for it
// in the question text and in the pin file.
constexpr const char* kFingerprint =
    "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:01:23:45:67:89:AB:CD:EF:FE:DC:BA:98:76:54:32:10";

// What the dialog asked of the server.
struct ProbeCall
{
    std::string m_strHost;
    int m_nPort = 0;
    CConnectionSecurity m_security;
};

class AccountSecurityTest : public AccountDialogTest
{
protected:
    // Removes the probe set by AnswerProbe, whose lambda captures this fixture, so no later test
    // calls into a destroyed object.
    void TearDown() override
    {
        CAccountDlg::SetCertificateProbe({});
        AccountDialogTest::TearDown();
    }

    QComboBox* Security() { return Control<QComboBox>("securityCombo"); }
    QAbstractButton* TrustButton() { return Control<QAbstractButton>("acceptCertificateButton"); }

    // Selects the combo entry whose data is the mode's number. The assertion ends the helper if
    // the mode is missing, so a wrong index is never set.
    void Pick(EConnectionSecurity mode)
    {
        const int index = Security()->findData(static_cast<int>(mode));
        ASSERT_GE(index, 0);
        Security()->setCurrentIndex(index);
    }

    // Reads back the mode of the current entry from its item data rather than its text.
    EConnectionSecurity Shown() { return static_cast<EConnectionSecurity>(Security()->currentData().toInt()); }

    // The server answers the dialog's try with connected, verdict and the
    // test fingerprint; each try is recorded.
    void AnswerProbe(bool connected, CServerCertificate::EVerdict verdict)
    {
        // Replaces the dialog's server probe. Each call is recorded, the certificate gets the
        // given verdict, and only an Unknown verdict comes without a fingerprint. A failed
        // connection also reports an error, with a reason only when a certificate was seen.
        CAccountDlg::SetCertificateProbe(
            [this, connected, verdict](const std::string& host, int port, const CConnectionSecurity& security,
                                       CServerCertificate& certificate, std::string& error) {
                m_calls.push_back({host, port, security});
                certificate.m_eVerdict = verdict;
                if (verdict != CServerCertificate::EVerdict::Unknown)
                    certificate.m_strFingerprint = kFingerprint;
                if (!connected) {
                    certificate.m_strReason =
                        verdict == CServerCertificate::EVerdict::Unknown ? "" : "self-signed certificate";
                    error = "The certificate of the server could not be verified";
                }
                // The probe's result tells the dialog whether the connection worked.
                return connected;
            });
    }

    // The widget that Tab moves the focus to from widget.
    static QWidget* NextTab(QWidget* widget)
    {
        QWidget* next = widget->nextInFocusChain();
        while (next != widget && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()))
            next = next->nextInFocusChain();
        return next;
    }

    // The pin file's presence shows whether an acceptance was recorded for this account.
    bool PinExists() const { return std::filesystem::exists(GetCertificatePinPath(kAccountId)); }

    std::vector<ProbeCall> m_calls;
};

} // namespace

// The combo offers None, STLS and implicit TLS in that order and starts at None. It sits to the
// right of the port box on the same row.
TEST_F(AccountSecurityTest, DropDownOffersTheThreeModesBesideThePort)
{
    Open();
    ASSERT_EQ(Security()->count(), 3);
    EXPECT_EQ(Security()->itemText(0).toStdString(), GetSecurityName(EConnectionSecurity::None));
    EXPECT_EQ(Security()->itemText(1).toStdString(), GetSecurityName(EConnectionSecurity::Stls));
    EXPECT_EQ(Security()->itemText(2).toStdString(), GetSecurityName(EConnectionSecurity::ImplicitTls));
    EXPECT_EQ(Security()->currentIndex(), 0);
    // Beside the port, on its row, and next in the tab order.
    const QRect port = Control("portEdit")->geometry();
    const QRect security = Security()->geometry();
    // The two boxes overlap vertically, meaning they are on one row.
    EXPECT_TRUE(security.top() < port.bottom() && port.top() < security.bottom());
    EXPECT_GT(security.left(), port.right());
    // STLS enables the certificate button. Without it, NextTab would skip the disabled button and
    // go from the combo straight to the login box.
    Pick(EConnectionSecurity::Stls);
    EXPECT_EQ(NextTab(Control("serverEdit")), Control("portEdit"));
    EXPECT_EQ(NextTab(Control("portEdit")), Security());
    EXPECT_EQ(NextTab(Security()), TrustButton());
    EXPECT_EQ(NextTab(TrustButton()), Control("loginEdit"));
}

// Each of the 3 stored modes is shown from its bits, and each of the 3 picks is stored on OK: 9
// pairs in all. Only the security bits change, and port 2110 is not one of the usual ports, so it
// is kept.
TEST_F(AccountSecurityTest, EachModeIsShownFromTheBitsAndStoredOnOk)
{
    const std::pair<EConnectionSecurity, std::uint32_t> modes[] = {
        {EConnectionSecurity::None, 0},
        {EConnectionSecurity::Stls, ACCOUNT_SECURITY_STLS},
        {EConnectionSecurity::ImplicitTls, ACCOUNT_SECURITY_TLS}};
    for (const auto& [shown, shownBits] : modes) {
        for (const auto& [picked, pickedBits] : modes) {
            SCOPED_TRACE(std::string(GetSecurityName(shown)) + " to " + GetSecurityName(picked));
            // FillAccount sets the options to rules only, so m_dwOptions is set again after it for
            // each pair. Open then replaces the previous pair's dialog.
            FillAccount();
            m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_WHITELIST | shownBits;
            m_account->m_nPort = 2110;
            Open();
            EXPECT_EQ(Shown(), shown);
            EXPECT_EQ(Security()->currentText().toStdString(), GetSecurityName(shown));
            Pick(picked);
            EXPECT_EQ(PressOk(), "");
            EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
            EXPECT_EQ(m_account->GetSecurity(), picked);
            EXPECT_EQ(m_account->m_dwOptions, ACCOUNT_USE_RULES | ACCOUNT_USE_WHITELIST | pickedBits);
            EXPECT_EQ(m_account->m_nPort, 2110u);
        }
    }
}

// Both security bits set at once read as implicit TLS. OK then stores just the TLS bit.
TEST_F(AccountSecurityTest, BothBitsShowImplicitTls)
{
    FillAccount();
    m_account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_SECURITY_MASK;
    Open();
    EXPECT_EQ(Shown(), EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_dwOptions, std::uint32_t{ACCOUNT_USE_RULES | ACCOUNT_SECURITY_TLS});
}

// Picking None puts 110 into the port box, but Cancel stores neither the mode nor that port. No
// message is shown.
TEST_F(AccountSecurityTest, CancelStoresNeitherTheModeNorTheProposedPort)
{
    FillAccount();
    m_account->SetSecurity(EConnectionSecurity::ImplicitTls);
    m_account->m_nPort = 995;
    const std::uint32_t options = m_account->m_dwOptions;
    Open();
    Pick(EConnectionSecurity::None);
    EXPECT_EQ(Control("portEdit")->text(), "110");
    m_dialog->reject();
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(m_account->m_dwOptions, options);
    EXPECT_EQ(m_account->GetSecurity(), EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(m_account->m_nPort, 995u);
    EXPECT_TRUE(m_boxes.empty());
}

// A pick changes the port box only when it holds the usual port of another mode. Implicit TLS
// swaps 110 for 995, and None or STLS swaps 995 back to 110.
TEST_F(AccountSecurityTest, PickingAModeProposesItsUsualPortInPlaceOfTheOther)
{
    FillAccount();
    Open();
    EXPECT_EQ(Control("portEdit")->text(), "110");
    Pick(EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(Control("portEdit")->text(), "995");
    Pick(EConnectionSecurity::Stls);
    EXPECT_EQ(Control("portEdit")->text(), "110");
    Pick(EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(Control("portEdit")->text(), "995");
    Pick(EConnectionSecurity::None);
    EXPECT_EQ(Control("portEdit")->text(), "110");
    // STLS after None keeps 110.
    Pick(EConnectionSecurity::Stls);
    EXPECT_EQ(Control("portEdit")->text(), "110");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_nPort, 110u);
    EXPECT_EQ(m_account->GetSecurity(), EConnectionSecurity::Stls);
}

// Ports other than 110 and 995 are never replaced by a pick, and neither is an empty box.
TEST_F(AccountSecurityTest, AnyOtherPortIsLeftAlone)
{
    FillAccount();
    m_account->m_nPort = 1110;
    Open();
    for (const EConnectionSecurity mode :
         {EConnectionSecurity::ImplicitTls, EConnectionSecurity::None, EConnectionSecurity::Stls}) {
        Pick(mode);
        EXPECT_EQ(Control("portEdit")->text(), "1110");
    }
    Control("portEdit")->setText("");
    Pick(EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(Control("portEdit")->text(), "");
    // A port typed in after the pick stays too.
    Control("portEdit")->setText("995");
    EXPECT_EQ(Shown(), EConnectionSecurity::ImplicitTls);
    Control("portEdit")->setText("110");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_nPort, 110u);
    EXPECT_EQ(m_account->GetSecurity(), EConnectionSecurity::ImplicitTls);
}

// The mode is set from the account at opening without proposing a port, so a stored 110 stays
// beside implicit TLS.
TEST_F(AccountSecurityTest, ShowingTheStoredModeProposesNoPort)
{
    FillAccount();
    m_account->SetSecurity(EConnectionSecurity::ImplicitTls);
    m_account->m_nPort = 110;
    Open();
    EXPECT_EQ(Shown(), EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(Control("portEdit")->text(), "110");
}

TEST_F(AccountSecurityTest, AnAccountsFileWrittenBeforeTheSecurityBitsShowsNone)
{
    // One 880-byte record as the accounts file held it before: options
    // without either security bit.
    CAccount old;
    // Zeroing the record leaves every field clear, the login and password included. That is why
    // both are typed below before OK.
    std::memset(&old, 0, sizeof(old));
    old.m_nAccountId = kAccountId;
    std::strcpy(old.m_szTitle, "Office");
    std::strcpy(old.m_szServer, "pop.example.com");
    old.m_nPort = 110;
    old.m_nCheckMinutes = 15;
    old.m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_FILTERLIST;
    // Writes the raw bytes of the one record as the whole accounts file.
    WriteFile(GetDataFolder() + "/" + kAccountsFileName, std::string(reinterpret_cast<const char*>(&old), sizeof(old)));
    CAccountList accounts;
    std::string error;
    // Loads the accounts file through the same transfer that reads stored accounts.
    ASSERT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
    ASSERT_EQ(accounts.size(), 1u);
    // The loaded account replaces the fixture's, so the dialog opens on what was read from the
    // file.
    m_account = std::move(accounts.front());
    EXPECT_EQ(m_account->GetSecurity(), EConnectionSecurity::None);

    Open();
    EXPECT_EQ(Shown(), EConnectionSecurity::None);
    EXPECT_EQ(Security()->currentText().toStdString(), GetSecurityName(EConnectionSecurity::None));
    EXPECT_FALSE(TrustButton()->isEnabled());
    Control("loginEdit")->setText("joe");
    Control("passwordEdit")->setText("pw");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_account->m_dwOptions,
              std::uint32_t{ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_FILTERLIST});
    EXPECT_EQ(m_account->m_nPort, 110u);
}

// The certificate button is enabled only while a secured mode is picked. An account stored with
// STLS opens with the button already enabled.
TEST_F(AccountSecurityTest, TheCertificateButtonServesSecuredConnectionsOnly)
{
    FillAccount();
    Open();
    EXPECT_FALSE(TrustButton()->isEnabled());
    Pick(EConnectionSecurity::Stls);
    EXPECT_TRUE(TrustButton()->isEnabled());
    Pick(EConnectionSecurity::ImplicitTls);
    EXPECT_TRUE(TrustButton()->isEnabled());
    Pick(EConnectionSecurity::None);
    EXPECT_FALSE(TrustButton()->isEnabled());

    m_account->SetSecurity(EConnectionSecurity::Stls);
    Open();
    EXPECT_TRUE(TrustButton()->isEnabled());
}

// The probe uses what the dialog shows, not what the account holds. Accepting the certificate
// writes the pin file at once, and later tries pass the pin to the server.
TEST_F(AccountSecurityTest, AcceptingAnUnverifiedCertificateRecordsItsFingerprint)
{
    FillAccount();
    AnswerProbe(false, CServerCertificate::EVerdict::NotVerified);
    Open();
    // What the dialog shows now is tried, not what the account holds.
    Control("serverEdit")->setText("127.0.0.1");
    Pick(EConnectionSecurity::ImplicitTls);
    // Answers the question with Yes. A second box, with only OK, then confirms the acceptance.
    QueueAnswer(QMessageBox::Yes);
    TrustButton()->click();

    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].m_strHost, "127.0.0.1");
    EXPECT_EQ(m_calls[0].m_nPort, 995);
    EXPECT_EQ(m_calls[0].m_security.m_eMode, EConnectionSecurity::ImplicitTls);
    // No pin exists yet, so the first try passes an empty fingerprint.
    EXPECT_EQ(m_calls[0].m_security.m_strPinnedFingerprint, "");
    ASSERT_EQ(m_boxes.size(), 2u);
    const CMessageBox::Request& question = m_boxes[0];
    EXPECT_EQ(question.m_buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.m_defaultButton, QMessageBox::No);
    const std::string text = question.m_strText.toStdString();
    EXPECT_NE(text.find("self-signed certificate"), std::string::npos) << text;
    EXPECT_NE(text.find(kFingerprint), std::string::npos) << text;
    EXPECT_NE(text.find("127.0.0.1:995"), std::string::npos) << text;
    EXPECT_EQ(m_boxes[1].m_buttons, QMessageBox::Ok);
    m_boxes.clear();

    EXPECT_EQ(LoadCertificatePin(kAccountId), kFingerprint);
    // The pin file holds the fingerprint followed by CR LF.
    EXPECT_EQ(ReadFile(GetCertificatePinPath(kAccountId)), std::string(kFingerprint) + "\r\n");
    // The acceptance is the user's record at once; the account's own
    // fields still wait for OK.
    EXPECT_EQ(CRecordText::Read(m_account->m_szServer), "pop.example.com");
    EXPECT_EQ(m_account->GetSecurity(), EConnectionSecurity::None);
    m_dialog->reject();
    // The pin is kept even though the dialog is rejected.
    EXPECT_TRUE(PinExists());

    // The next try hands the accepted fingerprint on.
    Open();
    Pick(EConnectionSecurity::Stls);
    TrustButton()->click();
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].m_security.m_eMode, EConnectionSecurity::Stls);
    EXPECT_EQ(m_calls[1].m_security.m_strPinnedFingerprint, kFingerprint);
    EXPECT_EQ(m_calls[1].m_nPort, 110);
    EXPECT_EQ(m_calls[1].m_strHost, "pop.example.com");
}

TEST_F(AccountSecurityTest, DecliningTheCertificateRecordsNothing)
{
    FillAccount();
    m_account->SetSecurity(EConnectionSecurity::Stls);
    AnswerProbe(false, CServerCertificate::EVerdict::NotVerified);
    Open();
    // No answer queued: the box's default, No.
    TrustButton()->click();
    ASSERT_EQ(m_calls.size(), 1u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].m_defaultButton, QMessageBox::No);
    EXPECT_FALSE(PinExists());
    m_boxes.clear();
    QueueAnswer(QMessageBox::No);
    TrustButton()->click();
    EXPECT_EQ(m_boxes.size(), 1u);
    m_boxes.clear();
    EXPECT_FALSE(PinExists());
    EXPECT_EQ(LoadCertificatePin(kAccountId), "");
}

// A verified certificate asks nothing. Only a message containing verified is shown, and no pin is
// written.
TEST_F(AccountSecurityTest, AVerifiedCertificateNeedsNoAcceptance)
{
    FillAccount();
    m_account->SetSecurity(EConnectionSecurity::ImplicitTls);
    m_account->m_nPort = 995;
    AnswerProbe(true, CServerCertificate::EVerdict::Verified);
    Open();
    TrustButton()->click();
    ASSERT_EQ(m_calls.size(), 1u);
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("verified"), std::string::npos) << message;
    EXPECT_FALSE(PinExists());
}

// When the connection fails with no certificate seen, the message names host:port. No question is
// asked and no pin is written.
TEST_F(AccountSecurityTest, AFailedConnectionOffersNothingToAccept)
{
    FillAccount();
    m_account->SetSecurity(EConnectionSecurity::Stls);
    AnswerProbe(false, CServerCertificate::EVerdict::Unknown);
    Open();
    TrustButton()->click();
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("pop.example.com:110"), std::string::npos) << message;
    EXPECT_FALSE(PinExists());
}

// The button checks the server and port with the same messages as OK before any probe runs. Both
// failures here leave the probe never called.
TEST_F(AccountSecurityTest, TheCertificateButtonNeedsAServerAndAPort)
{
    FillAccount();
    m_account->SetSecurity(EConnectionSecurity::Stls);
    AnswerProbe(true, CServerCertificate::EVerdict::Verified);
    Open();
    Control("serverEdit")->setText("");
    TrustButton()->click();
    EXPECT_EQ(TakeMessage(), "Please enter the name of your POP3 server");
    Control("serverEdit")->setText("pop.example.com");
    Control("portEdit")->setText("0");
    TrustButton()->click();
    EXPECT_EQ(TakeMessage(), "Port Number must be between 1 and 65535");
    EXPECT_TRUE(m_calls.empty());
}
