/*
 * Tests Group Select and Add Message Rule on a message list filled by hand with three rows. SetUp
 * installs a rule dialog hook that records the template and the mode, and then either declines,
 * adds a rule built from the template, or lets m_edit set the conditions that Group Select applies
 * to every row. Each test selects a row through Run, which triggers the named command from a
 * freshly built context menu. It then reads the row checks and the status line.
 */
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/ui/WindowFixture.h"
#include "ui/SortListCtrl.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <cstring>

namespace {

// Group Select and Add Message Rule with a stand-in for the rule sheet
// that enables the conditions a test asks for.
class GroupSelectTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CAccountList accounts;
        accounts.push_back(MakeAccount(1, "One"));
        WriteAccounts(accounts);
        WriteSettings(0, 1);
        CDialogSeams seams;
        seams.m_addRule = [this](QWidget*, CAccount& account, CRuleList& rules, CMessageRule& templ, bool addMode) {
            // The last rule id goes up on every call, accepted or not. The last test checks that
            // the saved rule carries the current value.
            ++account.m_nLastRuleId;
            m_template = templ;
            m_bAddMode = addMode;
            // When declined, Group Select checks nothing and Add Message Rule keeps no rule.
            if (!m_bAccept)
                return false;
            if (addMode) {
                auto rule = CMessageRule::CreateFromTemplate(account, templ);
                rules.push_back(std::move(rule));
                return true;
            }
            m_edit(templ);
            return true;
        };
        OpenWindow({QStringLiteral("zolvane")}, std::move(seams));
        m_pList = Find<CSortListCtrl>("messageList");
        // Each row is inserted at position 0, so from the top the rows read ANN@three (12 KB, data
        // 2), bob@two (40 KB, data 1), ann@one (3 KB, data 0).
        m_pList->InsertRow(0, {"ann@one.example", "Hello", "joe", "02/01/2003 10:20 AM", "3 KB"}, 0);
        m_pList->InsertRow(0, {"bob@two.example", "Offer", "joe", "02/02/2003 10:20 AM", "40 KB"}, 1);
        m_pList->InsertRow(0, {"ANN@three.example", "Hi", "joe", "02/03/2003 10:20 AM", "12 KB"}, 2);
    }

    // Selects row, then runs the context menu command name.
    void Run(int row, const char* name)
    {
        m_pList->clearSelection();
        m_pList->topLevelItem(row)->setSelected(true);
        QMenu* menu = m_pWindow->CreateMessageMenu();
        menu->findChild<QAction*>(QLatin1String(name))->trigger();
        delete menu;
    }

    QString Status() { return Find<QLabel>("statusLabel")->text(); }

    CSortListCtrl* m_pList = nullptr;
    CMessageRule m_template{};
    bool m_bAddMode = false;
    // When false, the hook records the template but rejects the dialog.
    bool m_bAccept = true;
    std::function<void(CMessageRule&)> m_edit = [](CMessageRule&) {};
};

TEST_F(GroupSelectTest, TheTemplateIsPrefilledFromTheSelectedRow)
{
    m_bAccept = false;
    // Row 1 is bob's. The template opens in edit mode with that row's cells copied in, "40 KB"
    // read as 40, no days and no rule flags.
    Run(1, "groupSelectAction");
    EXPECT_FALSE(m_bAddMode);
    EXPECT_STREQ(m_template.m_szFrom, "bob@two.example");
    EXPECT_STREQ(m_template.m_szTo, "joe");
    EXPECT_STREQ(m_template.m_szSubject, "Offer");
    EXPECT_EQ(m_template.m_nSizeKB, 40);
    EXPECT_EQ(m_template.m_nDays, 0);
    EXPECT_EQ(m_template.m_dwRuleFlags, 0U);
    // Declining leaves the status at Ready and every box unchecked.
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(m_pList->IsChecked(row));
}

TEST_F(GroupSelectTest, MatchingRowsAreCheckedAndCountedCheckedOnesIncluded)
{
    // Row 0 is checked beforehand and still counts towards the total of 2.
    m_pList->SetChecked(0, true);
    m_edit = [](CMessageRule& rule) {
        rule.m_dwRuleFlags = RULE_ACTIVE;
        rule.m_dwFromFlags = COND_ENABLED | COND_NORMAL;
        rule.m_nFromOp = OP_CONTAINS;
        // ann@ meets ann@one in row 2 and, with case ignored, ANN@three in row 0. bob@two does not
        // match.
        CRecordText::StoreZeroFilled(rule.m_szFrom, "ann@");
    };
    Run(2, "groupSelectAction");
    EXPECT_TRUE(m_pList->IsChecked(0));
    EXPECT_FALSE(m_pList->IsChecked(1));
    EXPECT_TRUE(m_pList->IsChecked(2));
    EXPECT_EQ(Status(), QStringLiteral("Selected 2 messages that met the criteria"));
}

// A comment group after a possessive repeat once left Boost compiling for
// ever on the window's thread; the selection is now the one the expression
// makes without its comments.
TEST_F(GroupSelectTest, ACommentAfterAPossessiveRepeatSelectsAtOnce)
{
    m_edit = [](CMessageRule& rule) {
        rule.m_dwRuleFlags = RULE_ACTIVE;
        rule.m_dwFromFlags = COND_ENABLED | COND_REGEX;
        rule.m_nFromOp = OP_CONTAINS;
        // With its comment removed, an++@ needs an a, one or more n's, then @. ann@ matches in
        // rows 0 and 2 (case ignored), and bob@two has no "an".
        CRecordText::StoreZeroFilled(rule.m_szFrom, "an++(?#x)@");
    };
    Run(1, "groupSelectAction");
    EXPECT_TRUE(m_pList->IsChecked(0));
    EXPECT_FALSE(m_pList->IsChecked(1));
    EXPECT_TRUE(m_pList->IsChecked(2));
    EXPECT_EQ(Status(), QStringLiteral("Selected 2 messages that met the criteria"));
}

// An expression Boost searches for ever ((*SKIP) with, or (*ACCEPT) inside,
// a look-around, an atomic group or a possessive repeat) once froze the
// window, and one with a group that calls itself before reading a character
// took seconds a message; it does not compile, so it meets no message, at
// once.
TEST_F(GroupSelectTest, AnExpressionSearchedForEverSelectsNothingAtOnce)
{
    // None of these compiles, so each one leaves every row unchecked and the status reports no
    // match.
    for (const char* expression : {"(?<!(*SKIP))", "(?>(*ACCEPT))+", " ?(*ACCEPT)?(?0)?(SSSSSSSSSSSSSSSS70)"}) {
        m_edit = [expression](CMessageRule& rule) {
            rule.m_dwRuleFlags = RULE_ACTIVE;
            rule.m_dwFromFlags = COND_ENABLED | COND_REGEX;
            rule.m_nFromOp = OP_CONTAINS;
            CRecordText::StoreZeroFilled(rule.m_szFrom, expression);
        };
        Run(1, "groupSelectAction");
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(m_pList->IsChecked(row)) << expression;
        EXPECT_EQ(Status(), QStringLiteral("No messages met the criteria")) << expression;
    }
}

TEST_F(GroupSelectTest, SizeAndDateConditionsReadTheCells)
{
    m_edit = [](CMessageRule& rule) {
        rule.m_dwRuleFlags = RULE_ACTIVE;
        rule.m_dwSizeFlags = COND_ENABLED;
        rule.m_nSizeOp = OP_GREATER;
        rule.m_dwDateFlags = COND_ENABLED;
        rule.m_nDateOp = OP_LESS;
        // Size must be greater than the 3 KB taken from row 2, and the date older than 30 days.
        // Rows 0 (12 KB) and 1 (40 KB), both from 2003, meet both conditions; row 2 fails on size.
        rule.m_nDays = 30;
    };
    // Larger than the selected 3 KB, and older than 30 days.
    Run(2, "groupSelectAction");
    EXPECT_TRUE(m_pList->IsChecked(0));
    EXPECT_TRUE(m_pList->IsChecked(1));
    EXPECT_FALSE(m_pList->IsChecked(2));
    EXPECT_EQ(Status(), QStringLiteral("Selected 2 messages that met the criteria"));
}

TEST_F(GroupSelectTest, NoMatchSaysSo)
{
    m_edit = [](CMessageRule& rule) {
        rule.m_dwRuleFlags = RULE_ACTIVE;
        rule.m_dwSubjectFlags = COND_ENABLED | COND_NORMAL;
        // OP_IS needs the whole subject to be equal, and none of Hello, Offer or Hi is.
        rule.m_nSubjectOp = OP_IS;
        CRecordText::StoreZeroFilled(rule.m_szSubject, "nothing like it");
    };
    Run(0, "groupSelectAction");
    EXPECT_EQ(Status(), QStringLiteral("No messages met the criteria"));
}

TEST_F(GroupSelectTest, WithoutAnEnabledConditionNothingHappens)
{
    // An active rule with no enabled condition does nothing: no box is checked and the status
    // stays at Ready.
    m_edit = [](CMessageRule& rule) { rule.m_dwRuleFlags = RULE_ACTIVE; };
    Run(0, "groupSelectAction");
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(m_pList->IsChecked(row));
}

TEST_F(GroupSelectTest, ALongSenderIsCutWithoutSplittingACharacter)
{
    m_bAccept = false;
    // 98 a's, then é, then @x, for 101 characters in all.
    const QString from = QString(98, QLatin1Char('a')) + QChar(0xE9) + QStringLiteral("@x");
    // Inserted at position 0, this row becomes row 0 and pushes the others down one.
    m_pList->InsertRow(0, {from, "s", "t", "02/03/2003 10:20 AM", "1 KB"}, 3);
    Run(0, "groupSelectAction");
    // Only the 98 a's are kept. é takes two bytes in UTF-8 and is left out whole rather than cut
    // in half.
    EXPECT_EQ(std::strlen(m_template.m_szFrom), 98U);
}

TEST_F(GroupSelectTest, AddMessageRuleKeepsTheRuleAndWritesTheRulesDatabase)
{
    // Row 1 in add mode, so the hook adds a rule built from bob's template. The window then writes
    // the rules database, which is read back here with DB_LOAD.
    Run(1, "addMessageRuleAction");
    EXPECT_TRUE(m_bAddMode);
    ASSERT_EQ(m_pWindow->Rules().size(), 1U);
    CRuleList saved;
    std::string error;
    ASSERT_TRUE(TransferRules(saved, DB_LOAD, error));
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_STREQ(saved[0]->m_szFrom, "bob@two.example");
    EXPECT_EQ(saved[0]->m_nAccountId, 1U);
    EXPECT_EQ(saved[0]->m_nRuleId, m_pWindow->CurrentAccount()->m_nLastRuleId);
}

} // namespace
