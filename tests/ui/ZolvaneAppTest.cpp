/*
 * Checks CZolvaneApp start-up and exit on the fixture's private folder. It covers the
 * single-instance lock and the refusal when the settings file is missing. It also checks the two
 * messages shown when the accounts and rules files are absent, and the /tray switch matched inside
 * any argument. Exiting through the event loop must save the chosen account and the accounts.
 */
#include "platform/InstanceLock.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "tests/ui/WindowFixture.h"
#include "ui/TrayIcon.h"
#include "ui/ZolvaneApp.h"

#include <QApplication>
#include <QComboBox>

#include <filesystem>

namespace {

using ZolvaneAppTest = WindowFixture;

QApplication& Application()
{
    // UiTestMain creates a QApplication before any test runs, so the cast finds it.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

TEST_F(ZolvaneAppTest, ASecondInstanceIsRefusedAndTheFirstIsLeftAlone)
{
    CInstanceLock first;
    // The test itself holds the lock, so InitInstance sees another instance and stops before
    // making a window.
    ASSERT_TRUE(first.Acquire());
    CZolvaneApp second(Application());
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.MainWindow(), nullptr);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Zolvane is already running")});
    // The refusal box offers only OK.
    EXPECT_EQ(m_boxes.front().m_buttons, QMessageBox::Ok);
}

TEST_F(ZolvaneAppTest, TheDesktopProgramAndTheHeadlessCheckExcludeEachOther)
{
    CZolvaneApp running(Application());
    ASSERT_TRUE(running.InitInstance());
    CInstanceLock check;
    // A running app holds the same lock the headless check takes.
    EXPECT_FALSE(check.Acquire());
}

TEST_F(ZolvaneAppTest, ADataFolderWithoutTheSettingsDatabaseIsRefused)
{
    CAccountList none;
    WriteAccounts(none);
    // The accounts and rules files exist; only the settings file is removed.
    std::filesystem::remove(GetDataFolder() + kSettingsFileName);
    CZolvaneApp app(Application());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Problem opening Database. Please check your Data folder")});
}

TEST_F(ZolvaneAppTest, OnlyTheSettingsDatabaseStartsWithNoAccountsAfterTwoMessages)
{
    CZolvaneApp app(Application());
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.MainWindow()->isVisible());
    EXPECT_TRUE(app.MainWindow()->Accounts().empty());
    EXPECT_TRUE(app.MainWindow()->Rules().empty());
    ASSERT_EQ(m_boxes.size(), 2U);
    // The fixture writes only the settings file, so the accounts file and then the rules file are
    // each reported, and the app still starts empty.
    EXPECT_EQ(m_boxes[0].m_strText,
              QString::fromStdString("Problem Opening Database - " + GetDataFolder() + "00000000.dbs"));
    EXPECT_EQ(m_boxes[1].m_strText,
              QString::fromStdString("Problem Opening Database - " + GetDataFolder() + "00000000.dbr"));
    EXPECT_EQ(app.MainWindow()->windowTitle(), QStringLiteral("Zolvane"));
}

TEST_F(ZolvaneAppTest, TheTraySwitchAnywhereInTheCommandLineStartsHidden)
{
    // The switch is matched inside a longer argument; the match is case-sensitive, as the next
    // test shows.
    CZolvaneDlg& window = OpenWindow({QStringLiteral("zolvane"), QStringLiteral("--x=a/trayb")});
    window.show();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.IsShowAllowed());
    EXPECT_TRUE(window.TrayIcon().IsShown());
    EXPECT_EQ(window.TrayIcon().Tip(), QStringLiteral("Zolvane"));
}

TEST_F(ZolvaneAppTest, TheSwitchInCapitalsDoesNotHide)
{
    CZolvaneDlg& window = OpenWindow({QStringLiteral("zolvane"), QStringLiteral("/TRAY")});
    window.show();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ZolvaneAppTest, ExitingEndsTheEventLoopAndSavesSettingsAndAccounts)
{
    CAccountList accounts;
    accounts.push_back(MakeAccount(4, "Four"));
    accounts.push_back(MakeAccount(7, "Seven"));
    WriteAccounts(accounts);
    WriteSettings(0, 7);
    CZolvaneApp app(Application());
    ASSERT_TRUE(app.InitInstance());
    CZolvaneDlg* window = app.MainWindow();
    auto* box = window->findChild<QComboBox*>(QStringLiteral("accountBox"));
    // Last account 7 selects the second entry; index 0, id 4, is what must be saved.
    ASSERT_EQ(box->currentIndex(), 1);
    box->setCurrentIndex(0);
    // The accounts file is deleted before exit, so the two accounts read back prove they were
    // written again on exit.
    std::filesystem::remove(GetDataFolder() + "00000000.dbs");
    // Queued so the trigger fires inside the event loop that Run starts.
    QMetaObject::invokeMethod(window->findChild<QAction*>(QStringLiteral("exitAction")), &QAction::trigger,
                              Qt::QueuedConnection);
    EXPECT_EQ(app.Run(), 0);
    // Run has destroyed the main window by the time it returns.
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(ReadSettings().m_nLastAccountId, 4U);
    EXPECT_EQ(ReadAccounts().size(), 2U);
}

} // namespace
