/*
 * Tests drive the main window's manual POP3 session against scripted servers, each scripted with
 * the client commands it expects and the replies it sends. A test opens the window with one or two
 * accounts pointed at those servers' ports and clicks the connect button. It then checks the
 * message list, labels, status bar, log, message boxes and the accounts saved afterwards. `Open`
 * must run first, because it writes the accounts the window reads and caches the list and
 * connect-button pointers that later steps use. Most tests click connect again to disconnect and
 * call the server's `Finish` before comparing what it received.
 */
#include "storage/LogFile.h"
#include "tests/ui/Pop3Scripts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AccountBox.h"
#include "ui/LogEdit.h"
#include "ui/MessageDetailsDlg.h"
#include "ui/SortListCtrl.h"
#include "ui/widgets/BitmapButton.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using Script = CScriptedPop3Server::Script;

// Sizes total 15048 bytes, which is also the STAT reply scripted further down. Shown sizes are
// whole KB rounded down: 12000/1024 is 11.7, so "11 KB"; 1000 bytes gives "0 KB".
const std::vector<TestMessage> kMessages = {
    {"Ann <ann@example.com>", "First", "Tue, 15 Nov 1994 08:12:31 -0500", 1000},
    {"Bob <bob@example.com>", "Second", "Wed, 16 Nov 1994 21:05:00 +0100", 2048},
    {"Cy <cy@example.com>", "Third", "17 Nov 1994 10:00:00 GMT", 12000},
};

// Adds session helpers and two cached widget pointers to the window fixture; the pointers stay
// null until `Open` runs.
class ManualSessionTest : public WindowFixture
{
protected:
    // A zero second port means only the "Work" account, with id 1, is written; otherwise "Home",
    // with id 2, follows it in the saved list, so `ReadAccounts()[1]` is Home.
    void Open(std::uint16_t port, std::uint16_t secondPort = 0)
    {
        CAccountList accounts;
        accounts.push_back(MakeAccount(1, "Work", port));
        if (secondPort != 0)
            accounts.push_back(MakeAccount(2, "Home", secondPort));
        WriteAccounts(accounts);
        WriteSettings(0, 1);
        OpenWindow();
        m_pList = Find<CSortListCtrl>("messageList");
        m_pConnect = Find<CBitmapButton>("connectButton");
    }

    // If the wait fails, the assertion fails the test but returns only from this helper, so
    // callers follow with their own `ASSERT` on the row count. Waiting on both flags ensures the
    // header listing has finished and no background work is still running.
    void ConnectAndWait()
    {
        m_pConnect->click();
        ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsSessionListing() && !m_pWindow->IsBusy(); }));
    }

    // Each call looks the widget up again rather than caching it, so the text is read as it is at
    // that moment.
    QString Log() { return Find<CLogEdit>("logEdit")->toPlainText(); }
    QString Status() { return Find<QLabel>("statusLabel")->text(); }

    CSortListCtrl* m_pList = nullptr;
    CBitmapButton* m_pConnect = nullptr;
};

// Message 3 is listed first, and `RowData` holds the zero-based message index, so row 0 carries 2.
// The expected times keep each header's own clock time, whatever its zone offset.
TEST_F(ManualSessionTest, ConnectListsTheMessagesHighestFirst)
{
    CScriptedPop3Server server({ManualSession(kMessages)});
    Open(server.Port());
    ConnectAndWait();
    ASSERT_EQ(m_pList->RowCount(), 3);
    EXPECT_EQ(m_pList->CellText(0, 0), QStringLiteral("Cy <cy@example.com>"));
    EXPECT_EQ(m_pList->CellText(1, 1), QStringLiteral("Second"));
    EXPECT_EQ(m_pList->CellText(2, 2), QStringLiteral("joe@example.com"));
    EXPECT_EQ(m_pList->CellText(2, 3), QStringLiteral("11/15/1994 08:12 AM"));
    EXPECT_EQ(m_pList->CellText(1, 3), QStringLiteral("11/16/1994 09:05 PM"));
    EXPECT_EQ(m_pList->CellText(0, 4), QStringLiteral("11 KB"));
    EXPECT_EQ(m_pList->CellText(1, 4), QStringLiteral("2 KB"));
    EXPECT_EQ(m_pList->CellText(2, 4), QStringLiteral("0 KB"));
    EXPECT_EQ(m_pList->RowData(0), 2U);
    EXPECT_EQ(m_pList->RowData(1), 1U);
    EXPECT_EQ(m_pList->RowData(2), 0U);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(m_pList->IsChecked(row));

    // The total is 15048/1024, about 14.7, rounded down to 14. This is not the sum of the shown
    // row sizes, which is 11+2+0 = 13.
    EXPECT_EQ(Status(), QStringLiteral("Mailbox has 3 messages using 14 KB"));
    EXPECT_TRUE(Log().startsWith(QStringLiteral("\nConnected to 'Work' at ")));
    EXPECT_TRUE(Log().endsWith(QStringLiteral(" \nMailbox has 3 messages using 14 KB\n"))) << Log().toStdString();
    EXPECT_EQ(m_pConnect->BitmapId(), 146);
    EXPECT_EQ(m_pConnect->toolTip(), QStringLiteral("Disconnect"));
    // While a session is open, account switching, account deletion and checking are disabled, but
    // the selection and delete commands are enabled.
    EXPECT_FALSE(Find<CAccountBox>("accountBox")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("deleteAccountButton")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("selectAllButton")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("deleteSelectedButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("checkAccountButton")->isEnabled());
    EXPECT_EQ(Find<QLabel>("messageCountLabel")->text(), QStringLiteral("3"));
    EXPECT_EQ(Find<QLabel>("mailboxSizeLabel")->text(), QStringLiteral("14 KB"));
    // The session's counts and connection time are written back to the stored account as soon as
    // the listing ends.
    const CAccountList saved = ReadAccounts();
    EXPECT_EQ(saved[0]->m_nMessageCount, 3U);
    EXPECT_EQ(saved[0]->m_nMailboxSizeKB, 14U);
    EXPECT_TRUE(saved[0]->GetLastConnected().IsValid());
}

// Checked rows 0 and 2 hold messages 3 and 1, so the DELEs follow list order, highest first. They
// are sent at the click, before any disconnect.
TEST_F(ManualSessionTest, DeleteSelectedSendsDeleForExactlyTheCheckedRows)
{
    Script script = ManualSession(kMessages);
    script.Expect("DELE 3\r\n").Send("+OK\r\n").Expect("DELE 1\r\n").Send("+OK\r\n");
    CScriptedPop3Server server({script});
    Open(server.Port());
    ConnectAndWait();
    ASSERT_EQ(m_pList->RowCount(), 3);
    m_pList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    m_pList->topLevelItem(2)->setCheckState(0, Qt::Checked);
    Find<QToolButton>("deleteSelectedButton")->click();

    ASSERT_EQ(m_pList->RowCount(), 1);
    EXPECT_EQ(m_pList->RowData(0), 1U);
    EXPECT_TRUE(Log().endsWith(QStringLiteral("Deleted 2 message(s)\n")));
    EXPECT_EQ(Find<QLabel>("messageCountLabel")->text(), QStringLiteral("1"));
    // "3 KB" equals the 14 KB total less the deleted rows' shown 11 KB and 0 KB. It is not the
    // remaining 2048 bytes rounded down.
    EXPECT_EQ(Find<QLabel>("mailboxSizeLabel")->text(), QStringLiteral("3 KB"));

    m_pConnect->click();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    const std::string received = server.Received();
    // "TOP 3 0" is the last header fetch of the listing, so the rest of the transcript is exactly
    // what the session sent afterwards.
    EXPECT_EQ(received.substr(received.find("TOP 3 0\r\n")), "TOP 3 0\r\nDELE 3\r\nDELE 1\r\nQUIT\r\n");
    EXPECT_EQ(m_pConnect->toolTip(), QStringLiteral("Connect"));
    EXPECT_TRUE(Find<CAccountBox>("accountBox")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("deleteSelectedButton")->isEnabled());
    EXPECT_TRUE(Log().contains(QStringLiteral("Deleted 2 message(s)\nDisconnected from 'Work' at ")));
    // A disconnect after the listing has finished logs no cancellation.
    EXPECT_FALSE(Log().contains(QStringLiteral("cancelled")));
    const CAccountList saved = ReadAccounts();
    EXPECT_EQ(saved[0]->m_nMessageCount, 1U);
    EXPECT_EQ(saved[0]->m_nMailboxSizeKB, 3U);
}

TEST_F(ManualSessionTest, DeleteWithNothingCheckedSendsNothing)
{
    CScriptedPop3Server server({ManualSession(kMessages)});
    Open(server.Port());
    ConnectAndWait();
    // The action and the button share the same path, so with no row checked no DELE goes out and
    // the list is left as it was.
    Find<QAction>("deleteMessagesAction")->trigger();
    EXPECT_EQ(m_pList->RowCount(), 3);
    EXPECT_EQ(Find<QLabel>("messageCountLabel")->text(), QStringLiteral("3"));
    m_pConnect->click();
    server.Finish();
    const std::string received = server.Received();
    EXPECT_EQ(received.substr(received.find("TOP 3 0\r\n")), "TOP 3 0\r\nQUIT\r\n");
}

TEST_F(ManualSessionTest, SelectAllAndUnselectAllCheckEveryRow)
{
    CScriptedPop3Server server({ManualSession(kMessages)});
    Open(server.Port());
    ConnectAndWait();
    Find<QToolButton>("selectAllButton")->click();
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(m_pList->IsChecked(row));
    Find<QAction>("unselectAllAction")->trigger();
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(m_pList->IsChecked(row));
    // `OnSelectMessage` and `OnUnselectMessage` act only on the highlighted row; the other rows
    // keep their check state.
    m_pList->topLevelItem(1)->setSelected(true);
    m_pWindow->OnSelectMessage();
    EXPECT_TRUE(m_pList->IsChecked(1));
    EXPECT_FALSE(m_pList->IsChecked(0));
    m_pWindow->OnUnselectMessage();
    EXPECT_FALSE(m_pList->IsChecked(1));
}

TEST_F(ManualSessionTest, AFailedLoginShowsTheServersReplyAndQueuesNothing)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("USER joe\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("PASS secret\r\n")
                                    .Send("-ERR [AUTH] Authentication failed.\r\n")});
    Open(server.Port());
    m_pConnect->click();
    // The box shows the server's reply without its CRLF. The log stays empty, so nothing is logged
    // for a session whose login fails.
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("-ERR [AUTH] Authentication failed.")});
    EXPECT_FALSE(m_pWindow->IsBusy());
    EXPECT_EQ(m_pConnect->toolTip(), QStringLiteral("Connect"));
    EXPECT_TRUE(Find<CAccountBox>("accountBox")->isEnabled());
    EXPECT_EQ(Log(), QString());
}

// The capability list offers no STLS, so the session stops after CAPA, before any USER command. It
// shows one message box and leaves the mailbox disconnected.
TEST_F(ManualSessionTest, ASecuredAccountsSessionIsSecuredAsItsChecksAre)
{
    CScriptedPop3Server server({Script()
                                    .Send("+OK ready\r\n")
                                    .Expect("CAPA\r\n")
                                    .Send("+OK Capability list follows\r\nTOP\r\nUSER\r\n.\r\n")});
    CAccountList accounts;
    accounts.push_back(MakeAccount(1, "Work", server.Port()));
    accounts[0]->SetSecurity(EConnectionSecurity::Stls);
    WriteAccounts(accounts);
    OpenWindow();
    Find<CBitmapButton>("connectButton")->click();
    server.Finish();
    EXPECT_EQ(server.Received().find("USER"), std::string::npos);
    ASSERT_EQ(m_boxes.size(), 1U);
    EXPECT_FALSE(m_pWindow->Mailbox().IsConnected());
    EXPECT_FALSE(m_pWindow->IsBusy());
}

TEST_F(ManualSessionTest, CheckingTheSessionsAccountIsRefusedWithString107)
{
    CScriptedPop3Server server({ManualSession(kMessages)});
    Open(server.Port());
    ConnectAndWait();
    const QString before = Log();
    // The check commands are offered during a session once the work under
    // way is cancelled (the menu item with its button).
    EXPECT_FALSE(Find<QAction>("checkAccountAction")->isEnabled());
    // Clicking cancel enables the check commands, but checking the session's own account is still
    // refused with a box. Neither the log nor the busy state changes.
    Find<QToolButton>("cancelCheckButton")->click();
    ASSERT_TRUE(Find<QAction>("checkAccountAction")->isEnabled());
    Find<QAction>("checkAccountAction")->trigger();
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral("Cannot check for messages while you are working with the mailbox")});
    EXPECT_FALSE(m_pWindow->IsBusy());
    EXPECT_EQ(Log(), before);
}

TEST_F(ManualSessionTest, DisconnectDuringTheListingLogsCancelledThenDisconnected)
{
    Script script;
    LogIn(script, kMessages);
    script.Expect("STAT\r\n")
        .Send("+OK 3 15048\r\n")
        .Expect("LIST\r\n")
        .Send("+OK\r\n1 1000\r\n2 2048\r\n3 12000\r\n.\r\n")
        .Expect("TOP 1 0\r\n")
        // Within the short wait that a cancel still grants a prompt server.
        .Pause(300)
        .Send("+OK\r\n" + HeaderOf(kMessages[0]) + "\r\n.\r\n");
    CScriptedPop3Server server({script});
    Open(server.Port());
    m_pConnect->click();
    // Waiting until the server has seen TOP 1 0 makes sure the listing has started before the test
    // disconnects.
    ASSERT_TRUE(WaitFor([&server] { return server.Received().find("TOP 1 0\r\n") != std::string::npos; }));
    ASSERT_TRUE(m_pWindow->IsSessionListing());
    m_pConnect->click();
    // Cancelling the listing clears the list rather than keeping the headers fetched so far.
    EXPECT_FALSE(m_pWindow->IsSessionListing());
    EXPECT_EQ(m_pList->RowCount(), 0);
    EXPECT_EQ(Status(), QStringLiteral("Cancelled!!"));
    const QString log = Log();
    const auto cancelled = log.indexOf(QStringLiteral("Message check for 'Work' was cancelled \n"));
    const auto disconnected = log.indexOf(QStringLiteral("Disconnected from 'Work' at "));
    EXPECT_GE(cancelled, 0) << log.toStdString();
    EXPECT_GT(disconnected, cancelled);
    // Exactly one "cancelled" line is logged, placed before the disconnect line.
    EXPECT_EQ(log.count(QStringLiteral("cancelled")), 1);
    server.Finish();
    const std::string received = server.Received();
    // After the cancel, the client sends QUIT with nothing between it and the pending TOP.
    EXPECT_EQ(received.substr(received.find("TOP 1 0\r\n")), "TOP 1 0\r\nQUIT\r\n");
    const CAccountList saved = ReadAccounts();
    EXPECT_EQ(saved[0]->m_nMessageCount, 0U);
    EXPECT_EQ(saved[0]->m_nMailboxSizeKB, 1U);
}

TEST_F(ManualSessionTest, ACheckOfAnotherAccountLeavesTheSessionsRowsAlone)
{
    Script session = ManualSession(kMessages);
    session.Expect("DELE 2\r\n").Send("+OK\r\n");
    CScriptedPop3Server sessionServer({session});
    CScriptedPop3Server checkServer(
        {CheckWithoutDeletions({{"Zed <z@example.com>", "Other", "1 Jan 2001 00:00 GMT", 500}})});
    Open(sessionServer.Port(), checkServer.Port());
    ConnectAndWait();
    ASSERT_EQ(m_pList->RowCount(), 3);

    // Offered once the work under way is cancelled.
    Find<QToolButton>("cancelCheckButton")->click();
    ASSERT_TRUE(Find<QAction>("checkAllAction")->isEnabled());
    Find<QAction>("checkAllAction")->trigger();
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    checkServer.Finish();
    EXPECT_EQ(checkServer.Failures(), "");
    EXPECT_TRUE(Log().contains(QStringLiteral("Connected to 'Home' at ")));
    EXPECT_FALSE(Log().contains(QStringLiteral("Cancelled")));
    ASSERT_EQ(m_pList->RowCount(), 3);
    EXPECT_EQ(m_pList->CellText(1, 0), QStringLiteral("Bob <bob@example.com>"));
    // The Home account's saved count reflects its own single message, not the session's mailbox.
    EXPECT_EQ(ReadAccounts()[1]->m_nMessageCount, 1U);

    m_pList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Row 1 is message 2, so the only DELE is "DELE 2" on the session server.
    Find<QToolButton>("deleteSelectedButton")->click();
    m_pConnect->click();
    sessionServer.Finish();
    const std::string received = sessionServer.Received();
    EXPECT_EQ(received.substr(received.find("TOP 3 0\r\n")), "TOP 3 0\r\nDELE 2\r\nQUIT\r\n");
}

TEST_F(ManualSessionTest, PropertiesShowTheCellsAndTheMessageText)
{
    Script script = ManualSession({kMessages[0]});
    // Opening the properties fetches the headers again, then retrieves the whole message, so the
    // script expects TOP 1 0 followed by RETR 1.
    script.Expect("TOP 1 0\r\n")
        .Send("+OK\r\n" + HeaderOf(kMessages[0]) + "\r\n.\r\n")
        .Expect("RETR 1\r\n")
        .Send("+OK\r\n" + HeaderOf(kMessages[0]) + "\r\nHello Joe\r\n.\r\n");
    CScriptedPop3Server server({script});
    Open(server.Port());
    ConnectAndWait();
    ASSERT_EQ(m_pList->RowCount(), 1);
    // The window is shown and exposed because mouse clicks need real on-screen item geometry.
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    QString shownFrom;
    QString shownSize;
    QString shownText;
    QString title;
    // The callback ignores widgets that are not the details dialog. It copies the fields and then
    // accepts the dialog, so the modal dialog closes and the double-click returns.
    WhenDialogOpens([&](QWidget* widget) {
        auto* dialog = qobject_cast<CMessageDetailsDlg*>(widget);
        if (dialog == nullptr)
            return;
        title = dialog->windowTitle();
        shownFrom = dialog->findChild<QLineEdit*>(QStringLiteral("fromEdit"))->text();
        shownSize = dialog->findChild<QLineEdit*>(QStringLiteral("sizeEdit"))->text();
        shownText = dialog->MessageText();
        dialog->accept();
    });
    const QRect row = m_pList->visualItemRect(m_pList->topLevelItem(0));
    QTest::mouseClick(m_pList->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(m_pList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(title, QStringLiteral("Message Details"));
    EXPECT_EQ(shownFrom, QStringLiteral("Ann <ann@example.com>"));
    EXPECT_EQ(shownSize, QStringLiteral("0 KB"));
    // The shown text keeps the header, a blank-line CRLF and the body, without the terminating dot
    // line.
    EXPECT_EQ(shownText, QString::fromStdString(HeaderOf(kMessages[0]) + "\r\n" + "Hello Joe"));
}

} // namespace

TEST_F(ManualSessionTest, DeletionsTheServerRefusesAreTold)
{
    Script session = ManualSession(kMessages);
    session.Expect("DELE 3\r\n").Send("-ERR [IN-USE] locked\r\n");
    CScriptedPop3Server server({session});
    Open(server.Port());
    ConnectAndWait();
    m_pList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Find<QToolButton>("deleteSelectedButton")->click();
    // The box gives how many deletions were refused, then the server's reply on its own line.
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral("The server refused to delete 1 message(s).\n-ERR [IN-USE] locked")});
    m_pConnect->click();
    server.Finish();
}

TEST_F(ManualSessionTest, ASessionThatBreaksOffWhileDeletingIsToldAndEnded)
{
    Script session = ManualSession(kMessages);
    // The server closes the connection after DELE 3, so the session ends without QUIT and reports
    // that its deletions were not made.
    session.Expect("DELE 3\r\n").Close();
    CScriptedPop3Server server({session});
    Open(server.Port());
    ConnectAndWait();
    m_pList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Find<QToolButton>("deleteSelectedButton")->click();
    server.Finish();

    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("The connection to the server broke off, so this session's "
                                                     "deletions were not made.\nThe server closed the connection.")});
    EXPECT_EQ(m_pConnect->toolTip(), QStringLiteral("Connect"));
    EXPECT_EQ(server.Received().find("QUIT"), std::string::npos);
}

TEST_F(ManualSessionTest, ACheckThatFailsSaysSoInTheStatusBarAndTheLog)
{
    // Both STAT attempts get "-ERR busy", and the last reply appears in the status bar and the
    // log. No "No mails waiting" line is written for a failed check.
    CScriptedPop3Server server({CScriptedPop3Server::MailboxLogin()
                                    .Expect("NOOP\r\n")
                                    .Send("+OK\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("-ERR busy\r\n")
                                    .Expect("STAT\r\n")
                                    .Send("-ERR busy\r\n")});
    Open(server.Port());
    Find<QAction>("checkAccountAction")->trigger();
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    server.Finish();
    EXPECT_EQ(Status(), QStringLiteral("Message check for 'Work' failed: -ERR busy"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Message check for 'Work' failed: -ERR busy\n")));
    EXPECT_FALSE(Log().contains(QStringLiteral("No mails waiting")));
}
