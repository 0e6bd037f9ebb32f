// The rule sheet and its three pages, on a rule record.

#include "storage/Account.h"
#include "storage/MessageRule.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/PPageRules.h"
#include "ui/RegexTestDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <cstring>
#include <memory>

namespace {

// Fixture: a new account numbered 7 and a new rule belonging to it. Each test fills the rule's
// fields directly and then opens the sheet on that record.
class RuleSheetTest : public CDialogTest
{
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        m_account = CAccount::CreateNew(7);
        m_rule = CMessageRule::CreateNew(*m_account);
    }

    void Open(bool ruleMode = true, const char* caption = "Edit Rule")
    {
        // The sheet edits the rule record in place. Passing false for ruleMode gives the
        // group-selection variant tested at the end of this file.
        m_sheet = std::make_unique<CPPageRules>(*m_rule, ruleMode, caption);
        m_sheet->show();
    }

    // Finds a child of the sheet by object name. It defaults to QLineEdit because most of the
    // controls checked are text boxes.
    template <class Widget = QLineEdit>
    Widget* Control(const char* name)
    {
        return Child<Widget>(*m_sheet, name);
    }

    QCheckBox* Box(const char* name) { return Control<QCheckBox>(name); }
    QTabWidget* Tabs() { return Control<QTabWidget>("pagesTabWidget"); }

    // Presses OK; the message shown, or "" when none was.
    std::string PressOk()
    {
        return Answered([this] { Control<QPushButton>("okButton")->click(); });
    }

    // Leaving a page is done by changing the tab, so a page change goes through the same checks
    // that OK does.
    std::string GoToPage(int index)
    {
        return Answered([this, index] { Tabs()->setCurrentIndex(index); });
    }

    // Runs the action, then takes whatever message it raised. A check that blocks OK or a page
    // change therefore shows up as that message's text.
    template <class Action>
    std::string Answered(Action action)
    {
        action();
        return TakeMessage();
    }

    // The sheet is still open on that page, with the focus in that box.
    void ExpectHeldAt(int page, const char* box)
    {
        EXPECT_TRUE(m_sheet->isVisible());
        EXPECT_EQ(Tabs()->currentIndex(), page);
        // Focus is compared with the named control, so a failed check must both keep the page and
        // put the cursor in the offending box.
        EXPECT_EQ(m_sheet->focusWidget(), Control(box));
    }

    // Members are destroyed in reverse order, so the sheet goes before the rule it refers to, and
    // the rule goes before its account.
    std::unique_ptr<CAccount> m_account;
    std::unique_ptr<CMessageRule> m_rule;
    std::unique_ptr<CPPageRules> m_sheet;
};

// Each overload takes the field array by reference, so only a field of exactly 50, 100 or 200
// bytes matches. The stored bytes are read through CRecordText::Read.
std::string Text(const char (&field)[50])
{
    return CRecordText::Read(field);
}
std::string Text(const char (&field)[100])
{
    return CRecordText::Read(field);
}
std::string Text(const char (&field)[200])
{
    return CRecordText::Read(field);
}

} // namespace

TEST_F(RuleSheetTest, ShowsThreePagesWithTheirCaptionsAndTheGivenTitle)
{
    Open(true, "Add New Rule");
    EXPECT_EQ(m_sheet->windowTitle(), "Add New Rule");
    ASSERT_EQ(Tabs()->count(), 3);
    // Captions are compared as raw strings. In Qt, a doubled '&' displays as a single ampersand.
    EXPECT_EQ(Tabs()->tabText(0), "Sender && Reciepent");
    EXPECT_EQ(Tabs()->tabText(1), "Subject &&& Body");
    EXPECT_EQ(Tabs()->tabText(2), "Size &&& Date");
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_EQ(Box("activeCheckBox")->text(), "Active");
    EXPECT_EQ(Box("fromCheckBox")->text(), "If FROM");
    EXPECT_EQ(Box("toCheckBox")->text(), "And TO");
    EXPECT_EQ(Box("subjectCheckBox")->text(), "And SUBJECT");
    EXPECT_EQ(Box("bodyCheckBox")->text(), "And BODY");
    EXPECT_EQ(Box("sizeCheckBox")->text(), "And  SIZE");
    EXPECT_EQ(Box("dateCheckBox")->text(), "And  DATE");
    EXPECT_EQ(Box("toCcCheckBox")->text(), "Apply rule to CC field");
    EXPECT_EQ(Control<QRadioButton>("fromWildcardsRadio")->text(), "Wildcards (* ?)");
    EXPECT_EQ(Control<QPushButton>("regexTestButton")->text(), "Test Regular Expression...");
}

TEST_F(RuleSheetTest, TabTakesEachSwitchBeforeTheControlsItGoverns)
{
    // Every condition is switched on and given a value, so no control is disabled, each one
    // appears in the focus chain, and no page change raises a message.
    std::strcpy(m_rule->m_szTitle, "Lottery");
    std::strcpy(m_rule->m_szFrom, "a");
    std::strcpy(m_rule->m_szTo, "b");
    std::strcpy(m_rule->m_szSubject, "c");
    std::strcpy(m_rule->m_szBody, "d");
    m_rule->m_dwFromFlags |= COND_ENABLED;
    m_rule->m_dwToFlags |= COND_ENABLED;
    m_rule->m_dwSubjectFlags |= COND_ENABLED;
    m_rule->m_dwBodyFlags |= COND_ENABLED;
    m_rule->m_dwSizeFlags |= COND_ENABLED;
    m_rule->m_dwDateFlags |= COND_ENABLED;
    Open();
    // The expected focus chain for each page starts at the tab bar and ends with OK and Cancel. It
    // holds only the controls of the page shown.
    const QStringList pages[] = {
        {"qt_tabwidget_tabbar", "activeCheckBox", "titleEdit", "fromCheckBox", "fromOperatorCombo", "fromEdit",
         "fromNormalRadio", "fromMatchCaseCheckBox", "toCheckBox", "toOperatorCombo", "toEdit", "toNormalRadio",
         "toMatchCaseCheckBox", "toCcCheckBox", "okButton", "cancelButton"},
        {"qt_tabwidget_tabbar", "subjectCheckBox", "subjectOperatorCombo", "subjectEdit", "subjectNormalRadio",
         "subjectMatchCaseCheckBox", "bodyCheckBox", "bodyOperatorCombo", "bodyEdit", "bodyNormalRadio",
         "bodyMatchCaseCheckBox", "okButton", "cancelButton"},
        {"qt_tabwidget_tabbar", "sizeCheckBox", "sizeOperatorCombo", "sizeEdit", "dateCheckBox", "dateOperatorCombo",
         "daysEdit", "regexTestButton", "okButton", "cancelButton"},
    };
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(GoToPage(page), "");
        const QStringList order = TabOrder(Tabs()->tabBar());
        EXPECT_EQ(order, pages[page]) << "page " << page + 1;
        ExpectSwitchesBeforeTheirControls(*m_sheet, order);
    }
}

TEST_F(RuleSheetTest, NewRuleShowsItsDefaults)
{
    Open();
    EXPECT_TRUE(Box("activeCheckBox")->isChecked());
    EXPECT_TRUE(Control("titleEdit")->isEnabled());
    // Each maximum is one less than its field size (50, 100, 200), which leaves a byte for the
    // terminator.
    EXPECT_EQ(Control("titleEdit")->maxLength(), 49);
    EXPECT_EQ(Control("fromEdit")->maxLength(), 99);
    EXPECT_EQ(Control("toEdit")->maxLength(), 99);
    auto* fromOps = Control<QComboBox>("fromOperatorCombo");
    ASSERT_EQ(fromOps->count(), 4);
    EXPECT_EQ(fromOps->itemText(0), "Contains");
    EXPECT_EQ(fromOps->itemText(1), "Does not contain");
    EXPECT_EQ(fromOps->itemText(2), "Is");
    EXPECT_EQ(fromOps->itemText(3), "Is not");
    EXPECT_EQ(fromOps->currentText(), "Contains");
    EXPECT_TRUE(Control<QRadioButton>("fromNormalRadio")->isChecked());
    // Conditions start switched off, so their edits and options are disabled.
    EXPECT_FALSE(Box("fromCheckBox")->isChecked());
    EXPECT_FALSE(Control("fromEdit")->isEnabled());
    EXPECT_FALSE(Box("toMatchCaseCheckBox")->isEnabled());

    Control("titleEdit")->setText("Defaults");
    GoToPage(1);
    EXPECT_EQ(Control("subjectEdit")->maxLength(), 99);
    EXPECT_EQ(Control("bodyEdit")->maxLength(), 199);
    // The BODY operator of a new rule is 0, shown as "Contains".
    EXPECT_EQ(Control<QComboBox>("bodyOperatorCombo")->currentText(), "Contains");
    // In rule mode the BODY switch is usable, whereas group selection disables it.
    EXPECT_TRUE(Box("bodyCheckBox")->isEnabled());

    GoToPage(2);
    auto* sizeOps = Control<QComboBox>("sizeOperatorCombo");
    ASSERT_EQ(sizeOps->count(), 3);
    EXPECT_EQ(sizeOps->itemText(0), "Equals");
    EXPECT_EQ(sizeOps->itemText(1), "Greater than");
    EXPECT_EQ(sizeOps->itemText(2), "Less than");
    // A new rule's size operator shows index 1 ("Greater than"), and its date operator also shows
    // index 1 ("Future date more than").
    EXPECT_EQ(sizeOps->currentText(), "Greater than");
    auto* dateOps = Control<QComboBox>("dateOperatorCombo");
    ASSERT_EQ(dateOps->count(), 4);
    EXPECT_EQ(dateOps->itemText(0), "Equals");
    EXPECT_EQ(dateOps->itemText(1), "Future date more than");
    EXPECT_EQ(dateOps->itemText(2), "Older than");
    EXPECT_EQ(dateOps->itemText(3), "Invalid");
    EXPECT_EQ(dateOps->currentText(), "Future date more than");
    EXPECT_EQ(Control("sizeEdit")->text(), "1000");
    EXPECT_EQ(Control("daysEdit")->text(), "30");
    // Size takes five digits and days three, while page three's checks narrow them to 0–32000 and
    // 0–999.
    EXPECT_EQ(Control("sizeEdit")->maxLength(), 5);
    EXPECT_EQ(Control("daysEdit")->maxLength(), 3);
    // The days box stays off because the date condition is off.
    EXPECT_FALSE(Control("daysEdit")->isEnabled());
}

TEST_F(RuleSheetTest, OkAtOnceOnANewRuleAsksForATitle)
{
    Open();
    // With no title, OK is refused with a message, and the sheet stays on page 0 with the focus in
    // the title box.
    EXPECT_EQ(PressOk(), "Please enter a Title for this Rule");
    ExpectHeldAt(0, "titleEdit");
    // Tested whatever the switches: also with "Active" cleared (the box,
    // disabled then, cannot take the focus).
    Box("activeCheckBox")->click();
    EXPECT_EQ(PressOk(), "Please enter a Title for this Rule");
    // The same title check also blocks leaving page 0 for another tab.
    EXPECT_EQ(GoToPage(1), "Please enter a Title for this Rule");
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(Tabs()->currentIndex(), 0);
}

TEST_F(RuleSheetTest, PageOneWantsAValueForEachConditionSwitchedOn)
{
    Open();
    Control("titleEdit")->setText("Spam");
    // Turning FROM on with an empty value blocks leaving page 0, even for a jump straight to page
    // 2.
    Box("fromCheckBox")->click();
    EXPECT_EQ(GoToPage(2), "Please enter a Value in the FROM field");
    ExpectHeldAt(0, "fromEdit");
    Control("fromEdit")->setText(" ");
    Box("toCheckBox")->click();
    EXPECT_EQ(PressOk(), "Please enter a Value in the TO field");
    ExpectHeldAt(0, "toEdit");
    Control("toEdit")->setText("x");
    // With both values filled, OK raises no message and closes the sheet as accepted.
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);
    // A value of blanks counts as filled.
    EXPECT_EQ(Text(m_rule->m_szFrom), " ");
}

TEST_F(RuleSheetTest, PageTwoWantsAValueForEachConditionSwitchedOn)
{
    std::strcpy(m_rule->m_szTitle, "Spam");
    Open();
    GoToPage(1);
    Box("subjectCheckBox")->click();
    // Page 1 checks its own conditions when going back to page 0, as well as on OK.
    EXPECT_EQ(GoToPage(0), "Please enter a Value in the SUBJECT field");
    ExpectHeldAt(1, "subjectEdit");
    Control("subjectEdit")->setText("offer");
    Box("bodyCheckBox")->click();
    EXPECT_EQ(PressOk(), "Please enter a Value in the BODY field");
    ExpectHeldAt(1, "bodyEdit");
    Control("bodyEdit")->setText("unsubscribe");
    // With both values filled, moving to page 2 succeeds and raises no message.
    EXPECT_EQ(GoToPage(2), "");
    EXPECT_EQ(Tabs()->currentIndex(), 2);
}

TEST_F(RuleSheetTest, PageThreeChecksSizeAndDaysAtTheirBounds)
{
    std::strcpy(m_rule->m_szTitle, "Big");
    Open();
    GoToPage(2);
    Box("sizeCheckBox")->click();
    // Both bounds are inclusive. For size, 32001 and -1 fail while 32000 passes. For days, -1
    // fails while 999 passes.
    Control("sizeEdit")->setText("32001");
    EXPECT_EQ(PressOk(), "Message SIZE must be between 0 and 32000");
    ExpectHeldAt(2, "sizeEdit");
    Control("sizeEdit")->setText("-1");
    // Leaving page 2 for another tab runs the same range check as OK.
    EXPECT_EQ(GoToPage(0), "Message SIZE must be between 0 and 32000");
    Control("sizeEdit")->setText("32000");
    Box("dateCheckBox")->click();
    Control("daysEdit")->setText("-1");
    EXPECT_EQ(PressOk(), "Message DATE must be between 0 and 999");
    ExpectHeldAt(2, "daysEdit");
    Control("daysEdit")->setText("999");
    EXPECT_EQ(PressOk(), "");
    // Accepted numbers are stored in the record as integers.
    EXPECT_EQ(m_rule->m_nSizeKB, 32000);
    EXPECT_EQ(m_rule->m_nDays, 999);
}

TEST_F(RuleSheetTest, NumbersOutsideASwitchedOffConditionAreNotChecked)
{
    std::strcpy(m_rule->m_szTitle, "Big");
    Open();
    GoToPage(2);
    // With SIZE off, 99999 is stored without any range check, and the size flags stay 0.
    Control("sizeEdit")->setText("99999");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_rule->m_nSizeKB, 99999);
    EXPECT_EQ(m_rule->m_dwSizeFlags, 0u);
}

TEST_F(RuleSheetTest, NumberBoxesTakeDigitsOnly)
{
    Open();
    GoToPage(2);
    Box("sizeCheckBox")->click();
    QLineEdit* size = Control("sizeEdit");
    size->clear();
    size->setFocus();
    // The box refuses letters and minus signs. The sixth digit is cut off by the five-character
    // limit, which leaves "12345".
    for (const char* typed : {"1", "2", "x", "-", "3", "4", "5", "6"})
        size->insert(typed);
    EXPECT_EQ(size->text(), "12345");
}

TEST_F(RuleSheetTest, EveryPageStoresWhatItShows)
{
    Open();
    // Every control is moved off its default, so the stored record shows how each one maps to the
    // record.
    Control("titleEdit")->setText("Lottery");
    Box("fromCheckBox")->click();
    Control("fromEdit")->setText("win@");
    Control<QComboBox>("fromOperatorCombo")->setCurrentText("Is not");
    Control<QRadioButton>("fromRegexRadio")->click();
    Box("fromMatchCaseCheckBox")->click();
    Box("toCheckBox")->click();
    Control("toEdit")->setText("me");
    Control<QRadioButton>("toWildcardsRadio")->click();
    Box("toCcCheckBox")->click();
    GoToPage(1);
    Box("subjectCheckBox")->click();
    Control("subjectEdit")->setText("lottery");
    Control<QComboBox>("subjectOperatorCombo")->setCurrentText("Is");
    Control("bodyEdit")->setText("claim");
    GoToPage(2);
    Box("sizeCheckBox")->click();
    Control<QComboBox>("sizeOperatorCombo")->setCurrentText("Less than");
    Control("sizeEdit")->setText("");
    Box("dateCheckBox")->click();
    Control<QComboBox>("dateOperatorCombo")->setCurrentText("Older than");
    Control("daysEdit")->setText("45");
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);

    EXPECT_EQ(Text(m_rule->m_szTitle), "Lottery");
    // Only RULE_ACTIVE is set, with no other rule bit.
    EXPECT_EQ(m_rule->m_dwRuleFlags, std::uint32_t{RULE_ACTIVE});
    EXPECT_EQ(Text(m_rule->m_szFrom), "win@");
    EXPECT_EQ(m_rule->m_nFromOp, OP_ISNOT);
    EXPECT_EQ(m_rule->m_dwFromFlags, std::uint32_t{COND_ENABLED | COND_REGEX | COND_MATCHCASE});
    EXPECT_EQ(Text(m_rule->m_szTo), "me");
    // The TO operator was never changed, so it stays OP_CONTAINS.
    EXPECT_EQ(m_rule->m_nToOp, OP_CONTAINS);
    EXPECT_EQ(m_rule->m_dwToFlags, std::uint32_t{COND_ENABLED | COND_WILDCARDS | COND_CC});
    EXPECT_EQ(Text(m_rule->m_szSubject), "lottery");
    EXPECT_EQ(m_rule->m_nSubjectOp, OP_IS);
    // SUBJECT keeps the default normal mode, stored as COND_NORMAL.
    EXPECT_EQ(m_rule->m_dwSubjectFlags, std::uint32_t{COND_ENABLED | COND_NORMAL});
    EXPECT_EQ(Text(m_rule->m_szBody), "claim");
    EXPECT_EQ(m_rule->m_nBodyOp, OP_CONTAINS);
    // BODY got text but its switch was never turned on, so the text is stored while the flags hold
    // only COND_NORMAL.
    EXPECT_EQ(m_rule->m_dwBodyFlags, std::uint32_t{COND_NORMAL});
    // An empty kilobytes box is stored as 0 KB.
    EXPECT_EQ(m_rule->m_nSizeKB, 0);
    EXPECT_EQ(m_rule->m_nSizeOp, OP_LESS);
    // The SIZE and DATE flags are compared with a plain 1.
    EXPECT_EQ(m_rule->m_dwSizeFlags, 1u);
    EXPECT_EQ(m_rule->m_nDays, 45);
    // "Older than" on the date list is stored as OP_LESS, the same operator as "Less than" on the
    // size list.
    EXPECT_EQ(m_rule->m_nDateOp, OP_LESS);
    EXPECT_EQ(m_rule->m_dwDateFlags, 1u);
}

TEST_F(RuleSheetTest, PagesNeverShownStoreNothing)
{
    // Only page 0 is ever shown, so pages 1 and 2 never store anything.
    Open();
    Control("titleEdit")->setText("Only the first page");
    EXPECT_EQ(PressOk(), "");
    // BODY keeps operator 0; SIZE and DATE keep their defaults.
    EXPECT_EQ(m_rule->m_nBodyOp, 0);
    EXPECT_EQ(m_rule->m_dwBodyFlags, std::uint32_t{COND_NORMAL});
    EXPECT_EQ(m_rule->m_nSizeKB, 1000);
    EXPECT_EQ(m_rule->m_nDays, 30);
}

TEST_F(RuleSheetTest, ChangeOfALeftPageStaysAfterCancel)
{
    std::strcpy(m_rule->m_szTitle, "Old title");
    Open();
    // Leaving page 0 stores its fields at once, so the later Cancel cannot undo the new title.
    // Page 1 is never left, so its subject is not stored.
    Control("titleEdit")->setText("New title");
    GoToPage(1);
    Control("subjectEdit")->setText("not stored");
    Control<QPushButton>("cancelButton")->click();
    EXPECT_EQ(m_sheet->result(), QDialog::Rejected);
    EXPECT_EQ(Text(m_rule->m_szTitle), "New title");
    EXPECT_EQ(Text(m_rule->m_szSubject), "");
}

TEST_F(RuleSheetTest, CancelBeforeLeavingAPageStoresNothing)
{
    std::strcpy(m_rule->m_szTitle, "Old title");
    Open();
    Control("titleEdit")->setText("New title");
    // No page is left before Cancel, so nothing is stored.
    Control<QPushButton>("cancelButton")->click();
    EXPECT_EQ(Text(m_rule->m_szTitle), "Old title");
}

TEST_F(RuleSheetTest, ClearingActiveDisablesTheTitleAndStoresTheRuleInactive)
{
    std::strcpy(m_rule->m_szTitle, "Rule");
    m_rule->m_dwRuleFlags |= 0x100; // a bit the editor leaves alone
    Open();
    // Clearing Active disables the title box and removes only the RULE_ACTIVE bit; the other bit
    // is kept.
    Box("activeCheckBox")->click();
    EXPECT_FALSE(Control("titleEdit")->isEnabled());
    EXPECT_EQ(PressOk(), "");
    EXPECT_EQ(m_rule->m_dwRuleFlags, 0x100u);
}

TEST_F(RuleSheetTest, EmptyTitleShowsTheSubjectValue)
{
    // A rule without a title shows its SUBJECT value in the title box. The FROM text is shown even
    // though its switch is off.
    std::strcpy(m_rule->m_szFrom, "Promo <deals@spam.example>");
    std::strcpy(m_rule->m_szSubject, "Weekly offer");
    Open(true, "Add New Rule");
    EXPECT_EQ(Control("titleEdit")->text(), "Weekly offer");
    EXPECT_EQ(Control("fromEdit")->text(), "Promo <deals@spam.example>");
    EXPECT_FALSE(Box("fromCheckBox")->isChecked());
}

TEST_F(RuleSheetTest, ModeButtonsFollowTheFlagBits)
{
    m_rule->m_dwFromFlags = COND_ENABLED | COND_WILDCARDS | COND_REGEX;
    m_rule->m_dwToFlags = COND_WILDCARDS | COND_MATCHCASE | COND_CC;
    std::strcpy(m_rule->m_szTitle, "Modes");
    std::strcpy(m_rule->m_szFrom, "x");
    Open();
    EXPECT_TRUE(Box("fromCheckBox")->isChecked());
    // With both WILDCARDS and REGEX set, the regex button is the one checked.
    EXPECT_TRUE(Control<QRadioButton>("fromRegexRadio")->isChecked());
    EXPECT_FALSE(Control<QRadioButton>("fromWildcardsRadio")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("toWildcardsRadio")->isChecked());
    EXPECT_TRUE(Box("toMatchCaseCheckBox")->isChecked());
    EXPECT_TRUE(Box("toCcCheckBox")->isChecked());
    EXPECT_EQ(PressOk(), "");
    // The editor stores exactly one mode bit.
    EXPECT_EQ(m_rule->m_dwFromFlags, std::uint32_t{COND_ENABLED | COND_REGEX});
    EXPECT_EQ(m_rule->m_dwToFlags, std::uint32_t{COND_WILDCARDS | COND_MATCHCASE | COND_CC});
}

TEST_F(RuleSheetTest, DaysBoxIsUsableOnlyForADateConditionThatIsNotInvalid)
{
    // With the date condition on but its operator at OP_INVALID, the operator list is usable while
    // the days box is not. Any other operator enables the days box, and turning the switch off
    // disables it again.
    m_rule->m_nDateOp = OP_INVALID;
    m_rule->m_dwDateFlags = COND_ENABLED;
    std::strcpy(m_rule->m_szTitle, "Dates");
    Open();
    GoToPage(2);
    auto* dateOps = Control<QComboBox>("dateOperatorCombo");
    EXPECT_EQ(dateOps->currentText(), "Invalid");
    EXPECT_TRUE(Control<QComboBox>("dateOperatorCombo")->isEnabled());
    EXPECT_FALSE(Control("daysEdit")->isEnabled());
    dateOps->setCurrentText("Older than");
    EXPECT_TRUE(Control("daysEdit")->isEnabled());
    Box("dateCheckBox")->click();
    EXPECT_FALSE(Control("daysEdit")->isEnabled());
    Box("dateCheckBox")->click();
    EXPECT_TRUE(Control("daysEdit")->isEnabled());
    dateOps->setCurrentText("Invalid");
    EXPECT_FALSE(Control("daysEdit")->isEnabled());
}

TEST_F(RuleSheetTest, GroupSelectionNamesTheFirstPageAndKeepsBodyOff)
{
    std::strcpy(m_rule->m_szSubject, "Weekly offer");
    // In group mode the title box shows "Group Select" instead of the subject, and the first page
    // and its tab are renamed. The BODY switch and edit are disabled, while SUBJECT stays usable.
    Open(false, "Add New Rule");
    EXPECT_EQ(Control("titleEdit")->text(), "Group Select");
    EXPECT_TRUE(Control("titleEdit")->isEnabled());
    EXPECT_EQ(Control<QWidget>("fromPage")->windowTitle(), "Group Selection");
    EXPECT_EQ(Tabs()->tabText(0), "Group Selection");
    GoToPage(1);
    EXPECT_FALSE(Box("bodyCheckBox")->isEnabled());
    EXPECT_FALSE(Control("bodyEdit")->isEnabled());
    EXPECT_TRUE(Box("subjectCheckBox")->isEnabled());
}

TEST_F(RuleSheetTest, LongTextsAreCutToTheirFieldsWithoutSplittingACharacter)
{
    Open();
    // 49 two-byte characters fill the box; the field holds 49 bytes.
    Control("titleEdit")->setText(QString(49, QChar(0x00E9)));
    Box("fromCheckBox")->click();
    // The box's 99-character limit cuts the 120 letters to 99, which fill the 100-byte field up to
    // its terminator.
    Control("fromEdit")->setText(QString(120, 'a'));
    EXPECT_EQ(PressOk(), "");
    // 49 characters of two bytes each make 98 bytes. The field keeps 24 whole characters (48
    // bytes), since a 25th would need 50.
    EXPECT_EQ(Text(m_rule->m_szTitle),
              std::string(24 * 2, '\0').replace(0, 48, QString(24, QChar(0x00E9)).toStdString()));
    EXPECT_EQ(Text(m_rule->m_szFrom), std::string(99, 'a'));
}

TEST_F(RuleSheetTest, TestButtonOpensTheRegexTester)
{
    Open();
    Control("titleEdit")->setText("t");
    GoToPage(2);
    bool opened = false;
    // CWhenModal catches the tester when it opens modally and rejects it. The flag proves that the
    // button opened the tester.
    CWhenModal tester(CWhenModal::For<CRegexTestDlg>([&opened](CRegexTestDlg& dialog) {
        opened = true;
        dialog.reject();
    }));
    Control<QPushButton>("regexTestButton")->click();
    EXPECT_TRUE(opened);
}
