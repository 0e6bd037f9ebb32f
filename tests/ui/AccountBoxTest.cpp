/*
 * Drives the main window's account box and the account commands around it through WindowFixture:
 * each test writes accounts and settings, opens the window, clicks buttons or triggers actions,
 * and checks the box's entries, the current account, the info label, the saved records and the
 * message boxes shown. NewEditAccountTest supplies an account dialog through CDialogSeams that
 * records what it was shown and, when accepting, retitles the account and adds one rule. Tests
 * that need a check in progress point the accounts at a CScriptedPop3Server whose SlowEmptyCheck
 * keeps the window busy for a while, so commands can be tried in the meantime.
 */
#include "storage/RecordText.h"
#include "tests/ui/Pop3Scripts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AccountBox.h"
#include "ui/SortListCtrl.h"
#include "ui/widgets/ElidedLabel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {

class AccountBoxTest : public WindowFixture
{
protected:
    // Each number becomes an account titled "Account n" at the given port, written in the order
    // given; lastAccountId is a number, not an index, so it may name no account at all.
    void Open(std::vector<std::uint32_t> numbers, std::uint32_t lastAccountId, CDialogSeams seams = {},
              std::uint16_t port = 110)
    {
        CAccountList accounts;
        for (const std::uint32_t number : numbers)
            accounts.push_back(MakeAccount(number, ("Account " + std::to_string(number)).c_str(), port));
        WriteAccounts(accounts);
        // The third argument is the number the next new account gets:
        // NoAccountAtAllOpensNewAccountSoonAfterStart sees 10 shown and 11 saved afterwards.
        WriteSettings(0, lastAccountId, 10);
        OpenWindow({QStringLiteral("zolvane")}, std::move(seams));
        m_pBox = Find<CAccountBox>("accountBox");
    }

    // Box texts in box order, for comparing with an expected list.
    QStringList Entries()
    {
        QStringList entries;
        for (int i = 0; i < m_pBox->count(); ++i)
            entries.append(m_pBox->itemText(i));
        return entries;
    }

    void DeleteSelected()
    {
        // Queues Yes before clicking, because the delete button asks for confirmation first;
        // AnsweringNoKeepsTheAccount shows the account stays when no Yes is queued.
        m_answers.push_back(QMessageBox::Yes);
        Find<QToolButton>("deleteAccountButton")->click();
    }

    CAccountBox* m_pBox = nullptr;
};

// Selection goes by account number: last number 2 picks index 1, and each entry's data is its
// account number, as entry 2 carries 3.
TEST_F(AccountBoxTest, ListsTheAccountsInListOrderAndSelectsTheLastOne)
{
    Open({1, 2, 3}, 2);
    EXPECT_EQ(Entries(), (QStringList{"Account 1", "Account 2", "Account 3"}));
    EXPECT_EQ(m_pBox->currentIndex(), 1);
    EXPECT_EQ(m_pBox->itemData(2).value<quint32>(), 3U);
    ASSERT_NE(m_pWindow->CurrentAccount(), nullptr);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 2U);
    EXPECT_EQ(Find<QLabel>("accountInfoLabel")->text(), QStringLiteral("127.0.0.1 [Account 2]"));
    EXPECT_TRUE(m_pBox->isEnabled());
}

TEST_F(AccountBoxTest, AMissingLastAccountSelectsTheFirst)
{
    // Number 9 is not in the list, so the box falls back to index 0.
    Open({1, 2, 3}, 9);
    EXPECT_EQ(m_pBox->currentIndex(), 0);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 1U);
}

TEST_F(AccountBoxTest, DeletingTheSecondOfThreeSelectsTheEntryAtTheSameIndex)
{
    Open({1, 2, 3}, 2);
    // The confirmation defaults to No, so only the queued Yes deletes; account 3 then moves into
    // index 1 and becomes current, and the saved list keeps that order.
    DeleteSelected();
    ASSERT_EQ(m_boxes.size(), 1U);
    EXPECT_EQ(m_boxes[0].m_strText, QStringLiteral("Delete this Account?"));
    EXPECT_EQ(m_boxes[0].m_buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_boxes[0].m_defaultButton, QMessageBox::No);
    EXPECT_EQ(m_boxes[0].m_icon, QMessageBox::Question);
    EXPECT_EQ(Entries(), (QStringList{"Account 1", "Account 3"}));
    EXPECT_EQ(m_pBox->currentIndex(), 1);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 3U);
    const CAccountList saved = ReadAccounts();
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(saved[1]->m_nAccountId, 3U);
}

TEST_F(AccountBoxTest, DeletingNumberOneOfZeroOneTwoSelectsAccountZero)
{
    // Account number 0 is a real account here: after deleting number 1 the current account is
    // number 0, not number 2 that now sits at index 1.
    Open({0, 1, 2}, 1);
    DeleteSelected();
    EXPECT_EQ(Entries(), (QStringList{"Account 0", "Account 2"}));
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 0U);
}

TEST_F(AccountBoxTest, DeletingTheLastEntrySelectsTheFirst)
{
    Open({1, 2, 3}, 3);
    // Index 2 no longer exists after the delete, so selection wraps to index 0.
    DeleteSelected();
    EXPECT_EQ(m_pBox->currentIndex(), 0);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 1U);
}

TEST_F(AccountBoxTest, AnsweringNoKeepsTheAccount)
{
    Open({1, 2}, 1);
    // The menu action raises the same confirmation as the button; with no answer queued it is
    // declined.
    Find<QAction>("deleteAccountAction")->trigger();
    EXPECT_EQ(m_boxes.size(), 1U);
    EXPECT_EQ(Entries().size(), 2);
}

TEST_F(AccountBoxTest, DeletingTheOnlyAccountEmptiesTheBoxAndDisablesItsCommands)
{
    Open({5}, 5);
    // With no entry left there is no current account, so the box, the account buttons and the
    // label all go blank or disabled.
    DeleteSelected();
    EXPECT_EQ(m_pBox->count(), 0);
    EXPECT_EQ(m_pWindow->CurrentAccount(), nullptr);
    EXPECT_FALSE(m_pBox->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("deleteAccountButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("checkAccountButton")->isEnabled());
    EXPECT_EQ(Find<QLabel>("accountInfoLabel")->text(), QString());
}

TEST_F(AccountBoxTest, WithoutAccountsTheAccountCommandsStartDisabled)
{
    Open({}, 0);
    EXPECT_FALSE(m_pBox->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("editAccountButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("checkAllButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("cancelCheckButton")->isEnabled());
}

TEST_F(AccountBoxTest, ChoosingAnEntryMakesItsAccountCurrent)
{
    Open({1, 2, 3}, 1);
    // Changing the index alone switches the current account and the label, with no other step.
    m_pBox->setCurrentIndex(2);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 3U);
    EXPECT_EQ(Find<QLabel>("accountInfoLabel")->text(), QStringLiteral("127.0.0.1 [Account 3]"));
}

TEST_F(AccountBoxTest, ChoosingAnotherAccountTakesThePreviousAccountsRowsAway)
{
    Open({1, 2}, 1);
    auto* list = Find<CSortListCtrl>("messageList");
    // Three rows stand for messages listed under account 1.
    AddRows(*list, 3);
    // The same account chosen again (as after an edit) keeps them.
    m_pWindow->RebuildAccountBox(1);
    EXPECT_EQ(list->RowCount(), 3);
    // Switching to another account clears the rows; switching back does not bring them back.
    m_pBox->setCurrentIndex(1);
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 2U);
    EXPECT_EQ(list->RowCount(), 0);
    AddRows(*list, 3);
    m_pBox->setCurrentIndex(0);
    EXPECT_EQ(list->RowCount(), 0);
}

TEST_F(AccountBoxTest, ALongServerNameIsShortenedKeepingTheTitleWithTheWholeTextAsItsTip)
{
    // A server name of over 200 characters cannot fit the 800-pixel window.
    const std::string server = "pop." + std::string(200, 'x') + ".example.com";
    CAccountList accounts;
    accounts.push_back(MakeAccount(1, "Work", 110, server.c_str()));
    WriteAccounts(accounts);
    WriteSettings(0, 1);
    OpenWindow();
    // Shown and laid out first, so the label has a real width for ShownText and contentsRect.
    m_pWindow->show();
    QCoreApplication::processEvents();
    auto* label = Find<QLabel>("accountInfoLabel");
    const QString whole = QString::fromStdString(server + " [Work]");
    EXPECT_EQ(label->text(), whole);
    EXPECT_EQ(label->toolTip(), whole);
    // Shortened in the server's name, with the title whole.
    auto* elided = qobject_cast<CElidedLabel*>(label);
    ASSERT_NE(elided, nullptr);
    const QString shown = elided->ShownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("pop.xxx"))) << shown.toStdString();
    // U+2026 is the ellipsis mark, placed inside the server name so both ends of it and the whole
    // title stay visible.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("xxx.example.com [Work]"))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    // The window is not made wider for it.
    EXPECT_LE(m_pWindow->minimumWidth(), 800);
    EXPECT_LE(m_pWindow->width(), 800);
}

TEST_F(AccountBoxTest, TheSelectedAccountIsRememberedAtClose)
{
    Open({1, 2, 3}, 1);
    m_pBox->setCurrentIndex(2);
    // Closing saves the current account's number, 3, which opens the window on index 2 again.
    CloseWindow();
    EXPECT_EQ(ReadSettings().m_nLastAccountId, 3U);
    Open({1, 2, 3}, ReadSettings().m_nLastAccountId);
    EXPECT_EQ(m_pBox->currentIndex(), 2);
}

TEST_F(AccountBoxTest, WithoutTheAccountDialogNewAndEditAreNotOffered)
{
    Open({1}, 1);
    // Without m_runAccountDialog the new and edit commands are hidden, their actions do not exist,
    // and no new-account timer starts even though accounts exist.
    EXPECT_TRUE(Find<QToolButton>("newAccountButton")->isHidden());
    EXPECT_TRUE(Find<QToolButton>("editAccountButton")->isHidden());
    EXPECT_EQ(Find<QAction>("newAccountAction"), nullptr);
    EXPECT_EQ(Find<QAction>("editAccountAction"), nullptr);
    EXPECT_FALSE(Find<QTimer>("newAccountTimer")->isActive());
}

// The account dialog is plugged in: New and Edit work through it.
class NewEditAccountTest : public AccountBoxTest
{
protected:
    CDialogSeams Seams()
    {
        CDialogSeams seams;
        // Records the port, check minutes and number the dialog was given, then declines without
        // touching anything when m_bAccept is false; on accept it stores m_strTitle as the title
        // and appends one new rule for the account, so Rules grows by one.
        seams.m_runAccountDialog = [this](QWidget*, CAccount& account, CRuleList& rules) {
            ++m_nDialogs;
            m_nPortShown = account.m_nPort;
            m_nMinutesShown = account.m_nCheckMinutes;
            m_nNumberShown = account.m_nAccountId;
            if (!m_bAccept)
                return false;
            CRecordText::StoreKeepingTail(account.m_szTitle, m_strTitle);
            auto rule = CMessageRule::CreateNew(account);
            rules.push_back(std::move(rule));
            return true;
        };
        return seams;
    }

    // Each command's button and its menu item are enabled together.
    void ExpectMenusFollowButtons(const char* when)
    {
        // Pairs each toolbar button with its menu action; several pairs differ in name, such as
        // cancelCheckButton with stopCheckAction.
        const std::pair<const char*, const char*> commands[] = {
            {"newAccountButton", "newAccountAction"},
            {"editAccountButton", "editAccountAction"},
            {"deleteAccountButton", "deleteAccountAction"},
            {"checkAccountButton", "checkAccountAction"},
            {"checkAllButton", "checkAllAction"},
            {"cancelCheckButton", "stopCheckAction"},
            {"selectAllButton", "selectAllAction"},
            {"unselectAllButton", "unselectAllAction"},
            {"deleteSelectedButton", "deleteMessagesAction"},
            {"connectButton", "manualConnectAction"},
        };
        // Finds each action by name, so a missing action fails the test at once.
        for (const auto& [button, action] : commands)
            EXPECT_EQ(Find<QAction>(action)->isEnabled(), Find<QToolButton>(button)->isEnabled())
                << when << ": " << action;
    }

    // How many times the dialog was opened.
    int m_nDialogs = 0;
    std::uint32_t m_nPortShown = 0;
    std::uint32_t m_nMinutesShown = 0;
    std::uint32_t m_nNumberShown = 0;
    // Whether the dialog accepts; tests switch it off to simulate Cancel.
    bool m_bAccept = true;
    // Title the dialog writes into an accepted account.
    std::string m_strTitle = "Fresh";
};

TEST_F(NewEditAccountTest, NoAccountAtAllOpensNewAccountSoonAfterStart)
{
    // With no accounts and a dialog available, a timer opens New Account shortly after start
    // rather than during window setup.
    Open({}, 0, Seams());
    auto* timer = Find<QTimer>("newAccountTimer");
    ASSERT_TRUE(timer->isActive());
    ASSERT_TRUE(WaitFor([this] { return m_nDialogs == 1; }));
    // The new account starts at port 110 with a 15-minute check and takes the next number, 10,
    // which moves the saved next number to 11.
    EXPECT_EQ(m_nPortShown, 110U);
    EXPECT_EQ(m_nMinutesShown, 15U);
    EXPECT_EQ(m_nNumberShown, 10U);
    EXPECT_EQ(Entries(), QStringList{"Fresh"});
    EXPECT_EQ(m_pWindow->CurrentAccount()->m_nAccountId, 10U);
    EXPECT_EQ(ReadAccounts().size(), 1U);
    EXPECT_EQ(ReadSettings().m_nNextAccountId, 11U);
    EXPECT_TRUE(m_pBox->isEnabled());
}

TEST_F(NewEditAccountTest, ANewAccountIsAppendedAndSelected)
{
    Open({1, 2}, 1, Seams());
    // The timer stays idle when accounts already exist.
    EXPECT_FALSE(Find<QTimer>("newAccountTimer")->isActive());
    Find<QToolButton>("newAccountButton")->click();
    // The new account goes to the end of the box and becomes current.
    EXPECT_EQ(Entries(), (QStringList{"Account 1", "Account 2", "Fresh"}));
    EXPECT_EQ(m_pBox->currentIndex(), 2);
    EXPECT_EQ(ReadAccounts().size(), 3U);
    EXPECT_EQ(m_pWindow->Rules().size(), 1U);
}

TEST_F(NewEditAccountTest, CancellingANewAccountStillUsesUpItsNumber)
{
    Open({1}, 1, Seams());
    m_bAccept = false;
    Find<QAction>("newAccountAction")->trigger();
    EXPECT_EQ(Entries(), QStringList{"Account 1"});
    // The number 10 is consumed when the dialog opens, so a cancelled New still moves the next
    // number to 11 and the following New shows 11.
    EXPECT_EQ(ReadSettings().m_nNextAccountId, 11U);
    m_bAccept = true;
    Find<QAction>("newAccountAction")->trigger();
    EXPECT_EQ(m_nNumberShown, 11U);
}

TEST_F(NewEditAccountTest, EditChangesTheSelectedAccountAndKeepsItSelected)
{
    Open({1, 2, 3}, 2, Seams());
    m_strTitle = "Renamed";
    Find<QToolButton>("editAccountButton")->click();
    // Edit opens the dialog on the current account, number 2, and replaces its entry in place.
    EXPECT_EQ(m_nNumberShown, 2U);
    EXPECT_EQ(Entries(), (QStringList{"Account 1", "Renamed", "Account 3"}));
    EXPECT_EQ(m_pBox->currentIndex(), 1);
    EXPECT_EQ(std::string(ReadAccounts()[1]->m_szTitle), "Renamed");
}

TEST_F(NewEditAccountTest, CancelledEditChangesNothing)
{
    Open({1, 2}, 2, Seams());
    m_bAccept = false;
    m_strTitle = "Renamed";
    // A declined edit leaves both the box and, through the dialog's early return, the account
    // unchanged.
    Find<QToolButton>("editAccountButton")->click();
    EXPECT_EQ(Entries(), (QStringList{"Account 1", "Account 2"}));
}

// A check that keeps its account's record busy for a moment.
CScriptedPop3Server::Script SlowEmptyCheck()
{
    CScriptedPop3Server::Script script;
    // The 700 ms pause before anything is sent keeps the check, and so the window, busy long
    // enough for the test to act.
    script.Pause(700);
    LogIn(script, {});
    // The STAT reply reports no messages, so the check ends right after it.
    return script.Expect("STAT\r\n").Send("+OK 0 0\r\n");
}

TEST_F(AccountBoxTest, DeleteAccountIsRefusedWhileACheckUsesTheRecord)
{
    CScriptedPop3Server server({SlowEmptyCheck()});
    Open({1, 2}, 1, {}, server.Port());
    // Starting the check puts the window into its busy state before trigger returns.
    Find<QAction>("checkAccountAction")->trigger();
    ASSERT_TRUE(m_pWindow->IsBusy());
    EXPECT_FALSE(Find<QToolButton>("deleteAccountButton")->isEnabled());
    // While busy the delete action is refused without even asking, so no message box appears.
    Find<QAction>("deleteAccountAction")->trigger();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Entries().size(), 2);
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    EXPECT_TRUE(Find<QToolButton>("deleteAccountButton")->isEnabled());
    // Once the check ends, deleting works again and account 1 goes.
    DeleteSelected();
    EXPECT_EQ(Entries(), QStringList{"Account 2"});
}

TEST_F(NewEditAccountTest, AnEditIsAppliedOnceACheckQueuedMeanwhileHasEnded)
{
    CScriptedPop3Server server({SlowEmptyCheck()});
    CDialogSeams seams = Seams();
    auto dialog = seams.m_runAccountDialog;
    // Wraps the dialog so that a check of all accounts starts while it is open, and the accepted
    // edit has to wait for that check.
    seams.m_runAccountDialog = [this, dialog](QWidget* parent, CAccount& account, CRuleList& rules) {
        // The minute's check starts while the dialog is open.
        m_pWindow->OnCheckAllAccounts();
        return dialog(parent, account, rules);
    };
    Open({1}, 1, std::move(seams), server.Port());
    m_strTitle = "Renamed";
    Find<QToolButton>("editAccountButton")->click();
    EXPECT_TRUE(m_pWindow->IsBusy());
    // The edit is held back while the check is busy, so the old title still shows.
    EXPECT_EQ(Entries(), QStringList{"Account 1"});
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    EXPECT_EQ(Entries(), QStringList{"Renamed"});
    EXPECT_EQ(std::string(ReadAccounts()[0]->m_szTitle), "Renamed");
    // Finish lets the script run to its end before its failures are read.
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

TEST_F(NewEditAccountTest, AnEditWaitingForACheckIsSavedWhenTheWindowCloses)
{
    CScriptedPop3Server server({SlowEmptyCheck()});
    CDialogSeams seams = Seams();
    auto dialog = seams.m_runAccountDialog;
    seams.m_runAccountDialog = [this, dialog](QWidget* parent, CAccount& account, CRuleList& rules) {
        m_pWindow->OnCheckAllAccounts();
        return dialog(parent, account, rules);
    };
    Open({1}, 1, std::move(seams), server.Port());
    m_strTitle = "Renamed";
    Find<QToolButton>("editAccountButton")->click();
    ASSERT_TRUE(m_pWindow->IsBusy());
    // Closing while the edit still waits for the check saves it anyway.
    CloseWindow();
    EXPECT_EQ(std::string(ReadAccounts()[0]->m_szTitle), "Renamed");
}

TEST_F(NewEditAccountTest, MenuItemsAreEnabledExactlyWithTheirButtons)
{
    // One message for the session the connect button opens.
    const TestMessage message{"Ann <ann@example.com>", "First", "Tue, 15 Nov 1994 08:12:31 -0500", 1000};
    // The check uses the first connection and the session the second, in that order, since the
    // server serves one script after another.
    CScriptedPop3Server server({SlowEmptyCheck(), ManualSession({message})});
    Open({1, 2}, 1, Seams(), server.Port());
    ExpectMenusFollowButtons("idle");
    Find<QToolButton>("checkAccountButton")->click();
    ASSERT_TRUE(m_pWindow->IsBusy());
    EXPECT_FALSE(Find<QToolButton>("editAccountButton")->isEnabled());
    ExpectMenusFollowButtons("during a check");
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    ExpectMenusFollowButtons("after the check");
    Find<QToolButton>("connectButton")->click();
    // Waits until the session has listed its messages and the window is idle before reading button
    // states.
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsSessionListing() && !m_pWindow->IsBusy(); }));
    // While connected the delete-account command is off and the message selection commands are on.
    EXPECT_FALSE(Find<QToolButton>("deleteAccountButton")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("selectAllButton")->isEnabled());
    ExpectMenusFollowButtons("connected");
    // A second click on the connect button disconnects.
    Find<QToolButton>("connectButton")->click();
    ExpectMenusFollowButtons("disconnected");
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
}

} // namespace
