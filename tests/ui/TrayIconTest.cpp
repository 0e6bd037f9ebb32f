/*
 * Drives the main window's tray icon through the window fixture. Each window test writes two
 * accounts and settings that select account 1, then opens the window with or without the /tray
 * switch. Started with /tray, the window stays hidden even when show() is called. Showing becomes
 * allowed after a left click on the icon, or after the tray menu closes without a choice; other
 * activation reasons leave it hidden. CTrayIcon::OverrideAvailability decides whether a
 * notification area exists, so both startup paths can be checked.
 */
#include "tests/ui/WindowFixture.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

class TrayIconTest : public WindowFixture
{
protected:
    void Open(const QStringList& arguments)
    {
        CAccountList accounts;
        accounts.push_back(MakeAccount(1, "One"));
        accounts.push_back(MakeAccount(2, "Two"));
        WriteAccounts(accounts);
        // Last account 1 makes the box start on the first account; the exit test then picks index
        // 1 and expects id 2 saved.
        WriteSettings(0, 1);
        OpenWindow(arguments);
    }

    QMenu* TrayMenu() { return Find<QMenu>("trayMenu"); }
    // Actions are looked up by object name below the tray menu, not by their text.
    QAction* TrayAction(const char* name) { return TrayMenu()->findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(TrayIconTest, TheIconCarriesTheProgramIconTipAndMenu)
{
    Open({QStringLiteral("zolvane")});
    CTrayIcon& tray = m_pWindow->TrayIcon();
    EXPECT_TRUE(tray.IsShown());
    EXPECT_EQ(tray.Tip(), QStringLiteral("Zolvane"));
    EXPECT_FALSE(tray.SystemTrayIcon()->icon().isNull());
    QMenu* menu = tray.SystemTrayIcon()->contextMenu();
    ASSERT_EQ(menu, TrayMenu());
    const QList<QAction*> actions = menu->actions();
    // The menu holds exactly show, a separator and exit, and the show action is also its default.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show Zolvane"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Exit"));
    EXPECT_EQ(menu->defaultAction(), actions[0]);
}

TEST_F(TrayIconTest, ALeftClickShowsAWindowStartedHidden)
{
    Open({QStringLiteral("zolvane"), QStringLiteral("/tray")});
    // show() on a window started with /tray is refused while showing is not allowed, so the window
    // stays invisible.
    m_pWindow->show();
    EXPECT_FALSE(m_pWindow->isVisible());
    // Emitting activated directly does what a left click on the icon would, with no real
    // notification area involved.
    emit m_pWindow->TrayIcon().SystemTrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(m_pWindow->isVisible());
    EXPECT_TRUE(m_pWindow->IsShowAllowed());
}

TEST_F(TrayIconTest, OtherClicksAreIgnored)
{
    Open({QStringLiteral("zolvane"), QStringLiteral("/tray")});
    emit m_pWindow->TrayIcon().SystemTrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    emit m_pWindow->TrayIcon().SystemTrayIcon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(m_pWindow->isVisible());
    EXPECT_FALSE(m_pWindow->IsShowAllowed());
}

TEST_F(TrayIconTest, ClosingTheMenuWithoutAChoiceAllowsALaterShow)
{
    Open({QStringLiteral("zolvane"), QStringLiteral("/tray")});
    // Popping the menu up and hiding it closes it with no action triggered; that alone allows a
    // later show without showing anything.
    TrayMenu()->popup(QPoint(10, 10));
    TrayMenu()->hide();
    EXPECT_FALSE(m_pWindow->isVisible());
    EXPECT_TRUE(m_pWindow->IsShowAllowed());
    m_pWindow->show();
    EXPECT_TRUE(m_pWindow->isVisible());
}

TEST_F(TrayIconTest, MinimisingHidesAndShowZolvaneRestores)
{
    Open({QStringLiteral("zolvane")});
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->showMinimized();
    // Minimising does not hide at once, so the test waits until the window is no longer visible.
    ASSERT_TRUE(WaitFor([this] { return !m_pWindow->isVisible(); }));
    EXPECT_TRUE(m_pWindow->TrayIcon().IsShown());
    TrayAction("showZolvaneAction")->trigger();
    EXPECT_TRUE(m_pWindow->isVisible());
    EXPECT_FALSE(m_pWindow->isMinimized());
}

TEST_F(TrayIconTest, ExitFromTheIconEndsTheProgramAndSavesLikeAnyExit)
{
    Open({QStringLiteral("zolvane"), QStringLiteral("/tray")});
    // Choosing the second account, id 2, is what the saved settings must reflect after exit.
    Find<QComboBox>("accountBox")->setCurrentIndex(1);
    QSignalSpy quit(m_pWindow.get(), &CZolvaneDlg::QuitRequested);
    TrayAction("trayExitAction")->trigger();
    // Exit emits QuitRequested once; the settings are read only after CloseWindow has destroyed
    // the window.
    EXPECT_EQ(quit.count(), 1);
    CloseWindow();
    EXPECT_EQ(ReadSettings().m_nLastAccountId, 2U);
    EXPECT_EQ(ReadAccounts().size(), 2U);
}

TEST_F(TrayIconTest, TheCloseBoxEndsTheProgramInsteadOfHiding)
{
    Open({QStringLiteral("zolvane")});
    m_pWindow->show();
    QSignalSpy quit(m_pWindow.get(), &CZolvaneDlg::QuitRequested);
    // With the icon shown, the close box still asks to quit rather than hiding to the tray.
    m_pWindow->close();
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(TrayIconTest, WithoutANotificationAreaTheTraySwitchMinimisesAndMinimisingKeepsTheWindow)
{
    // Set before Open so the window is built seeing no notification area; TearDown clears the
    // override.
    CTrayIcon::OverrideAvailability(false);
    Open({QStringLiteral("zolvane"), QStringLiteral("/tray")});
    EXPECT_TRUE(m_pWindow->IsShowAllowed());
    // Without a notification area the switch still allows show, and ShowAtStartUp shows the window
    // minimised instead of hidden; later events must not hide it.
    m_pWindow->ShowAtStartUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    EXPECT_TRUE(m_pWindow->isMinimized());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_pWindow->isVisible());
}

TEST_F(TrayIconTest, WithANotificationAreaTheTraySwitchStartsHidden)
{
    Open({QStringLiteral("zolvane"), QStringLiteral("/tray")});
    // With a notification area, ShowAtStartUp leaves the window hidden even after pending events
    // run.
    m_pWindow->ShowAtStartUp();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pWindow->isVisible());
}

TEST(TrayIcon, NothingIsShownWithoutAnIconAndLongTipsAreCut)
{
    CTrayIcon tray;
    // Show does nothing while no icon is set, and an empty QIcon counts as no icon.
    tray.Show();
    EXPECT_FALSE(tray.IsShown());
    tray.SetIcon(QIcon());
    tray.Show();
    EXPECT_FALSE(tray.IsShown());
    // A 70-character tip is cut to 63, both in Tip and in the tooltip handed to QSystemTrayIcon
    // once the icon is shown.
    tray.SetTip(QString(70, QLatin1Char('x')));
    EXPECT_EQ(tray.Tip().size(), 63);
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    tray.SetIcon(QIcon(picture));
    tray.Show();
    EXPECT_TRUE(tray.IsShown());
    EXPECT_EQ(tray.SystemTrayIcon()->toolTip().size(), 63);
    tray.Hide();
    EXPECT_FALSE(tray.IsShown());
}

} // namespace
