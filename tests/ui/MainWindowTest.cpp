/*
 * Tests the main window's timers, menus, buttons, layout, keys and message list. MainWindowTest
 * writes one account, One, with settings, and each test opens the window itself, so hooks can be
 * passed in first. Header builds a parsed mail header from an index, a sender and a size, which
 * tests put in through CWindowMessageList. TimerCheckTest instead points its account at a scripted
 * POP3 server and turns on the start-up check. Its tests call the timer handlers directly and wait
 * on IsBusy for the checks those handlers start.
 */
#include "platform/DateTime.h"
#include "storage/Folders.h"
#include "storage/LogFile.h"
#include "tests/ui/Pop3Scripts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/LogEdit.h"
#include "ui/MessageColumns.h"
#include "ui/SortListCtrl.h"
#include "ui/WindowMessageList.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <thread>

namespace {

class MainWindowTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CAccountList accounts;
        accounts.push_back(MakeAccount(1, "One"));
        WriteAccounts(accounts);
        WriteSettings(0, 1);
    }

    QStringList MenuTexts(const char* name)
    {
        QStringList texts;
        for (QAction* action : Find<QMenu>(name)->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    static CMailHeader Header(int index, const char* from, std::uint32_t octets)
    {
        CMessageText text;
        // The header ends with an empty line. Its time carries seconds (10:20:30), which a later
        // test shows are dropped from the list.
        text.SetText(std::string("From: ") + from +
                     "\r\nSubject: s\r\nTo: t\r\nDate: 1 Feb 2003 10:20:30 +0000\r\n\r\n");
        return CMailHeader(index, octets, text);
    }
};

TEST_F(MainWindowTest, TheMinuteTimerRunsFromStartUp)
{
    OpenWindow();
    auto* minute = Find<QTimer>("minuteTimer");
    ASSERT_NE(minute, nullptr);
    EXPECT_TRUE(minute->isActive());
    EXPECT_EQ(minute->interval(), 60000);
    EXPECT_FALSE(minute->isSingleShot());
    // SetUp writes 0 as the first settings value, which leaves the start-up check off.
    // TimerCheckTest passes PREF_CHECK_ON_STARTUP and finds that timer running.
    EXPECT_FALSE(Find<QTimer>("startupCheckTimer")->isActive());
}

// A window on one account whose server is scripted.
class TimerCheckTest : public WindowFixture
{
protected:
    // minutes is the account's check interval. Tests pass 999 when only the start-up check should
    // run, and 2 to see the minute handler check on its second call.
    void Open(std::uint16_t port, std::uint16_t minutes)
    {
        CAccountList accounts;
        accounts.push_back(MakeAccount(1, "One", port));
        accounts[0]->m_nCheckMinutes = minutes;
        WriteAccounts(accounts);
        WriteSettings(PREF_CHECK_ON_STARTUP, 1);
        OpenWindow();
    }

    QString Log() { return Find<CLogEdit>("logEdit")->toPlainText(); }
};

TEST_F(TimerCheckTest, TheStartUpCheckChecksEveryAccountSilently)
{
    CScriptedPop3Server server({CheckWithoutDeletions({})});
    Open(server.Port(), 999);
    auto* timer = Find<QTimer>("startupCheckTimer");
    ASSERT_TRUE(timer->isActive());
    // The handler is called directly instead of waiting for the timer, and the timer must stop
    // afterwards.
    m_pWindow->OnStartupCheckTimer();
    EXPECT_FALSE(timer->isActive());
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    EXPECT_TRUE(Log().contains(QStringLiteral("Connected to 'One' at ")));
    EXPECT_TRUE(Log().contains(QStringLiteral("No mails waiting for you on the POP3 server\n")));
    EXPECT_TRUE(Log().contains(QStringLiteral("Disconnected from 'One' at ")));
    // One account, so exactly one connection.
    EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(TimerCheckTest, EachMinuteChecksTheAccountsWhoseIntervalHasComeRound)
{
    CScriptedPop3Server server({CheckWithoutDeletions({})});
    Open(server.Port(), 2);
    // With an interval of 2, the first minute is only counted and starts nothing; the second
    // minute reaches the interval and checks the account.
    m_pWindow->OnMinuteTimer();
    EXPECT_FALSE(m_pWindow->IsBusy());
    EXPECT_EQ(m_pWindow->Scheduler().MinuteCount(), 1);
    m_pWindow->OnMinuteTimer();
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsBusy(); }));
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("Disconnected from 'One' at ")));
}

TEST_F(TimerCheckTest, ClosingDuringACheckLetsItEndAndSavesEverything)
{
    // The server answers slowly: the check still runs, sending notes, when
    // the window closes.
    CScriptedPop3Server::Script slow;
    // A 300 ms pause before the greeting and another before the STAT reply keep the session
    // running while the window closes.
    slow.Pause(300);
    LogIn(slow, {});
    slow.Pause(300).Expect("STAT\r\n").Send("+OK 0 0\r\n");
    CScriptedPop3Server server({slow});
    Open(server.Port(), 999);
    Find<QAction>("checkAccountAction")->trigger();
    ASSERT_TRUE(m_pWindow->IsBusy());
    ASSERT_TRUE(WaitFor([&server] { return server.Accepted() == 1; }));
    CloseWindow();
    server.Finish();
    EXPECT_EQ(server.Failures(), "");
    // Empty failures and a session that reached QUIT show that closing waited for the check to
    // end. The log, the settings and the accounts were all saved after it.
    EXPECT_NE(server.Received().find("STAT\r\nSTAT\r\nQUIT\r\n"), std::string::npos) << server.Received();
    EXPECT_TRUE(ReadBytes(GetLogPath()).find("Disconnected from 'One' at ") != std::string::npos);
    EXPECT_EQ(ReadSettings().m_nLastAccountId, 1U);
    EXPECT_EQ(ReadAccounts().size(), 1U);
}

TEST_F(MainWindowTest, MenusHoldTheirCommandsInOrder)
{
    OpenWindow();
    // Without dialog hooks, Add New Account, Edit Account and About are left out of the menus.
    EXPECT_EQ(MenuTexts("fileMenu"), (QStringList{"Preferences", "-", "E&xit"}));
    EXPECT_EQ(MenuTexts("editMenu"),
              (QStringList{"Delete Account", "-", "Select All Messages", "Unselect All Messages"}));
    EXPECT_EQ(MenuTexts("taskMenu"), (QStringList{"Check this Account", "Check All Accounts", "Stop Account Check", "-",
                                                  "Manual Connect", "Delete Messages", "-", "View Logs"}));
    EXPECT_EQ(MenuTexts("helpMenu"), QStringList{"Help Contents"});
    EXPECT_EQ(MenuTexts("helpPopupMenu"), QStringList{"Help Contents"});
}

TEST_F(MainWindowTest, WithEveryDialogPluggedInEveryCommandIsOffered)
{
    CDialogSeams seams;
    seams.m_runAccountDialog = [](QWidget*, CAccount&, CRuleList&) { return false; };
    seams.m_addRule = [](QWidget*, CAccount&, CRuleList&, CMessageRule&, bool) { return false; };
    seams.m_runNewAddressDialog = [](QWidget*, char, std::uint32_t, const QString&) {};
    seams.m_runAboutDialog = [](QWidget*) {};
    OpenWindow({QStringLiteral("zolvane")}, std::move(seams));
    EXPECT_EQ(MenuTexts("editMenu"), (QStringList{"Add New Account", "Edit Account", "Delete Account", "-",
                                                  "Select All Messages", "Unselect All Messages"}));
    EXPECT_EQ(MenuTexts("helpMenu"), (QStringList{"Help Contents", "About..."}));
    // With every hook plugged in, those commands appear, and the help popup menu puts a separator
    // before About.
    EXPECT_EQ(MenuTexts("helpPopupMenu"), (QStringList{"Help Contents", "-", "About..."}));
    QMenu* menu = m_pWindow->CreateMessageMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Select", "Unselect", "Group Select", "-", "Add to White list", "Add to Black list",
                                  "Add Message Rule", "-", "Properties"}));
}

TEST_F(MainWindowTest, TheButtonsCarryTheirCaptionsAsToolTips)
{
    OpenWindow();
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"newAccountButton", "New Account"},
        {"editAccountButton", "Edit Account"},
        {"deleteAccountButton", "Delete Account"},
        {"checkAccountButton", "Check this Account"},
        {"checkAllButton", "Check All Accounts"},
        {"cancelCheckButton", "Cancel Account Check"},
        {"viewLogButton", "View log file"},
        {"preferencesButton", "Preferences"},
        {"helpButton", "Help and Support"},
        {"selectAllButton", "Select All Messages"},
        {"unselectAllButton", "Unselect All Messages"},
        {"deleteSelectedButton", "Delete Selected Messages"},
        {"connectButton", "Connect"},
    };
    // Every button shows only an icon, and its caption serves as the tool tip.
    for (const auto& [name, tip] : buttons) {
        auto* button = Find<QToolButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip(), QLatin1String(tip)) << name;
        EXPECT_TRUE(button->text().isEmpty()) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
}

TEST_F(MainWindowTest, TheMessageListHasItsColumns)
{
    OpenWindow();
    auto* list = Find<CSortListCtrl>("messageList");
    ASSERT_EQ(list->columnCount(), 5);
    const QStringList headings = {"From", "Subject", "To", "Date", "Size"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(list->headerItem()->text(column), headings[column]);
    // The first three columns have fixed widths. Date and Size are at least as wide as their
    // widest text in the current font.
    EXPECT_EQ(list->columnWidth(0), 185);
    EXPECT_EQ(list->columnWidth(1), 70);
    EXPECT_EQ(list->columnWidth(2), 120);
    // A date or a size is never cut, whatever the font.
    const QFontMetrics metrics = list->fontMetrics();
    EXPECT_GE(list->columnWidth(3), std::max(120, metrics.horizontalAdvance(QStringLiteral("12/31/2024 12:59 PM"))));
    EXPECT_GE(list->columnWidth(4), std::max(65, metrics.horizontalAdvance(QStringLiteral("99999 KB"))));
    EXPECT_TRUE(Qt::Alignment(list->headerItem()->textAlignment(4)).testFlag(Qt::AlignRight));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(MainWindowTest, AFillFromTheWorkerSkipsDeletedRecordsAndPutsTheHighestFirst)
{
    OpenWindow();
    auto* list = Find<CSortListCtrl>("messageList");
    CWindowMessageList rows(*list);
    // The worker fills the list through CWindowMessageList, and the rows arrive on the window
    // thread. WaitFor runs events until all four are there.
    std::thread worker([&rows] {
        rows.DeleteAllRows();
        // Indices 1 and 4 are missing, as deleted records would be. The rows still come out
        // highest first: 5 on top, 0 at the bottom.
        for (const int index : {0, 2, 3, 5})
            rows.InsertRowAtTop(Header(index, "ann@example.com", 1000));
    });
    ASSERT_TRUE(WaitFor([list] { return list->RowCount() == 4; }));
    worker.join();
    EXPECT_EQ(list->RowData(0), 5U);
    EXPECT_EQ(list->RowData(3), 0U);
    EXPECT_EQ(list->CellText(0, 3), QStringLiteral("02/01/2003 10:20 AM"));
    // 1000 octets is less than 1024, so the size is shown as 0 KB.
    EXPECT_EQ(list->CellText(0, 4), QStringLiteral("0 KB"));
    EXPECT_EQ(rows.GetRowCount(), 4);
}

TEST_F(MainWindowTest, ResizingKeepsTheLogPanesHeightAndTheMinimumSize)
{
    OpenWindow();
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    auto* pane = Find<CLogEdit>("logEdit");
    auto* list = Find<CSortListCtrl>("messageList");
    // From the height that has room for the list's fewest rows and all the
    // log's lines (below it the log gives way to the list).
    const int roomy = m_pWindow->minimumHeight() + pane->maximumHeight() - pane->minimumHeight();
    m_pWindow->resize(600, roomy);
    QCoreApplication::processEvents();
    const int height = pane->height();
    EXPECT_EQ(height, pane->maximumHeight());
    const int listHeight = list->height();
    // Nine steps, each 40 pixels wider and 30 higher. The pane's height must not change at any of
    // them.
    for (int step = 1; step < 10; ++step) {
        m_pWindow->resize(600 + step * 40, roomy + step * 30);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->height(), height);
    }
    EXPECT_GT(list->height(), listHeight);
    // The subject takes the width the window gives the list.
    const int subject = list->columnWidth(1);
    m_pWindow->resize(m_pWindow->width() + 200, m_pWindow->height());
    QCoreApplication::processEvents();
    // All 200 extra pixels of width go to the Subject column.
    EXPECT_EQ(list->columnWidth(1), subject + 200);
    m_pWindow->resize(100, 100);
    QCoreApplication::processEvents();
    // Asking for 100 × 100 leaves the window at its minimum, at least 580 × 300.
    EXPECT_GE(m_pWindow->width(), 580);
    EXPECT_GE(m_pWindow->height(), 300);
}

TEST_F(MainWindowTest, TabGoesThroughTheControlsInTheirVisualOrder)
{
    CDialogSeams seams;
    seams.m_runAccountDialog = [](QWidget*, CAccount&, CRuleList&) { return false; };
    OpenWindow({QStringLiteral("zolvane")}, std::move(seams));
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    QStringList order;
    QWidget* first = Find<QWidget>("newAccountButton");
    // The walk follows the focus chain from New Account and keeps widgets that are visible,
    // reachable by Tab and named. It stops when the chain comes back round, or after 30 entries.
    for (QWidget* widget = first; order.size() < 30; widget = widget->nextInFocusChain()) {
        if (widget->isVisible() && widget->focusPolicy() & Qt::TabFocus && !widget->objectName().isEmpty())
            order.append(widget->objectName());
        if (widget->nextInFocusChain() == first)
            break;
    }
    EXPECT_EQ(order.mid(0, 16),
              (QStringList{"newAccountButton", "editAccountButton", "deleteAccountButton", "accountBox",
                           "checkAccountButton", "checkAllButton", "cancelCheckButton", "viewLogButton",
                           "preferencesButton", "helpButton", "selectAllButton", "unselectAllButton",
                           "deleteSelectedButton", "connectButton", "messageList", "logEdit"}));
}

TEST_F(MainWindowTest, ShiftF10AndTheMenuKeyOpenTheRowsMenuBesideTheCurrentRow)
{
    CDialogSeams seams;
    seams.m_addRule = [](QWidget*, CAccount&, CRuleList&, CMessageRule&, bool) { return false; };
    OpenWindow({QStringLiteral("zolvane")}, std::move(seams));
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    auto* list = Find<CSortListCtrl>("messageList");
    AddRows(*list, 3);
    list->setFocus();
    // With no row selected there is no menu.
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // In this selection mode, setCurrentItem also selects the row, so the menu now opens with its
    // top-left corner inside that row's rectangle.
    list->setCurrentItem(list->topLevelItem(2));
    const QRect row(list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(2)).topLeft()),
                    list->visualItemRect(list->topLevelItem(2)).size());
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F10, Qt::ShiftModifier},
                                                              {Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(list, key, modifiers);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "key " << key;
        EXPECT_EQ(menu->objectName(), QStringLiteral("messageMenu"));
        EXPECT_TRUE(row.contains(menu->geometry().topLeft())) << "key " << key;
        menu->close();
        // Closing the menu and processing events makes sure the next key starts with no popup
        // open.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(MainWindowTest, ARefillOfASortedListKeepsItSortedUnderItsArrow)
{
    OpenWindow();
    auto* list = Find<CSortListCtrl>("messageList");
    // One click on the Size heading sorts ascending, and the header keeps the same bitmap id
    // through the refill.
    list->OnHeaderItemClick(4, Qt::LeftButton);
    ASSERT_EQ(list->HeaderBitmapId(4), 142);
    CWindowMessageList rows(*list);
    rows.DeleteAllRows();
    const std::pair<int, std::uint32_t> messages[] = {{0, 30 * 1024}, {1, 2 * 1024}, {2, 500 * 1024}, {3, 9 * 1024}};
    // Inserted at the top in index order, the sizes would read 9, 500, 2, 30 KB from the top. The
    // sort keeps them at 2, 9, 30, 500.
    for (const auto& [index, octets] : messages)
        rows.InsertRowAtTop(Header(index, "ann@example.com", octets));
    ASSERT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->HeaderBitmapId(4), 142);
    QStringList sizes;
    for (int row = 0; row < list->RowCount(); ++row)
        sizes.append(list->CellText(row, 4));
    EXPECT_EQ(sizes, (QStringList{"2 KB", "9 KB", "30 KB", "500 KB"}));
    // Descending too.
    list->OnHeaderItemClick(4, Qt::LeftButton);
    rows.DeleteAllRows();
    for (const auto& [index, octets] : messages)
        rows.InsertRowAtTop(Header(index, "ann@example.com", octets));
    EXPECT_EQ(list->CellText(0, 4), QStringLiteral("500 KB"));
    EXPECT_EQ(list->CellText(3, 4), QStringLiteral("2 KB"));
    EXPECT_EQ(list->HeaderBitmapId(4), 143);
}

TEST_F(MainWindowTest, AFilledRowGivesItsSizeAndTheDateItShowsAsValues)
{
    OpenWindow();
    auto* list = Find<CSortListCtrl>("messageList");
    CWindowMessageList rows(*list);
    rows.DeleteAllRows();
    rows.InsertRowAtTop(Header(0, "ann@example.com", 30 * 1024 + 1000));
    ASSERT_EQ(list->RowCount(), 1);
    // 31720 octets is 30 KB plus 1000 octets, and it is shown as 30 KB, rounded down. SizeKB reads
    // the same 30 back from the cell.
    EXPECT_EQ(list->CellText(0, CMessageColumns::kSize), QStringLiteral("30 KB"));
    EXPECT_EQ(CMessageColumns::SizeKB(*list, 0), 30);
    // The minute shown, without the seconds the header has.
    EXPECT_EQ(CMessageColumns::Date(*list, 0), CDateTime::FromParts(2003, 2, 1, 10, 20));
    // There is no row 1, so SizeKB gives 0 and the date is invalid.
    EXPECT_EQ(CMessageColumns::SizeKB(*list, 1), 0);
    EXPECT_FALSE(CMessageColumns::Date(*list, 1).IsValid());
}

TEST_F(MainWindowTest, AtTheSmallestSizeTheListShowsFiveRows)
{
    OpenWindow();
    auto* list = Find<CSortListCtrl>("messageList");
    // Twenty rows are enough that the list has to scroll at the smallest window size.
    AddRows(*list, 20);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->resize(100, 100);
    QCoreApplication::processEvents();
    const int rowHeight = list->visualItemRect(list->topLevelItem(0)).height();
    ASSERT_GT(rowHeight, 0);
    EXPECT_GE(list->viewport()->height(), 5 * rowHeight);
    // The log pane still shows lines of its own.
    auto* pane = Find<CLogEdit>("logEdit");
    EXPECT_GE(pane->viewport()->height(), 2 * pane->fontMetrics().lineSpacing());
}

TEST_F(MainWindowTest, ACheckThatHasNothingToDoSaysSo)
{
    CAccountList accounts;
    accounts.push_back(MakeAccount(1, "One"));
    accounts.push_back(MakeAccount(2, "Two"));
    // Options of 0 give neither account any deletion rule, so no check starts and the status says
    // why.
    accounts[0]->m_dwOptions = 0;
    accounts[1]->m_dwOptions = 0;
    WriteAccounts(accounts);
    OpenWindow();
    auto* status = Find<QLabel>("statusLabel");
    Find<QAction>("checkAccountAction")->trigger();
    EXPECT_FALSE(m_pWindow->IsBusy());
    EXPECT_EQ(status->text(), QStringLiteral("Account 'One' does not use deletion rules"));
    Find<QToolButton>("checkAllButton")->click();
    EXPECT_FALSE(m_pWindow->IsBusy());
    EXPECT_EQ(status->text(), QStringLiteral("No account uses deletion rules"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainWindowTest, HelpOpensThePageBesideTheProgramAtItsContext)
{
    OpenWindow();
    Find<QAction>("helpContentsAction")->trigger();
    // With no help page beside the program, nothing is opened.
    EXPECT_TRUE(m_opened.empty());
    WriteBytes(m_home + "/zolvane.html", "<html></html>");
    Find<QAction>("helpContentsAction")->trigger();
    ASSERT_EQ(m_opened.size(), 1U);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(m_home + "/zolvane.html")));
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    Find<QWidget>("accountBox")->setFocus();
    QTest::keyClick(m_pWindow.get(), Qt::Key_F1);
    ASSERT_EQ(m_opened.size(), 2U);
    // F1 opens the same page with the focused widget's context as the fragment.
    EXPECT_EQ(m_opened[1].fragment(), QStringLiteral("1004"));
}

TEST_F(MainWindowTest, EnterAndEscapeDoNotEndTheWindow)
{
    OpenWindow();
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    QTest::keyClick(m_pWindow.get(), Qt::Key_Return);
    QTest::keyClick(m_pWindow.get(), Qt::Key_Escape);
    // Return and Escape reach the window and leave it open.
    EXPECT_TRUE(m_pWindow->isVisible());
}

} // namespace
