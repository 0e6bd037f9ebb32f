/*
 * Tests the preferences dialog and the autostart desktop entry it writes under the test's home
 * folder. The dialog edits a CSettingsRecord whose preference bits set its boxes. OK writes the
 * bits back and writes the entry, while Cancel leaves both alone. Further tests cover the tray box
 * depending on the autostart box, and the escaping and length limit of the Exec command. Others
 * cover the window saving the settings and arming its startup check timer.
 */
#include "storage/Folders.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AutostartEntry.h"
#include "ui/PreferencesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <filesystem>

namespace {

class PreferencesDlgTest : public WindowFixture
{
protected:
    CSettingsRecord Settings(std::uint32_t preferences)
    {
        CSettingsRecord settings;
        // Zeroed whole so every field besides the preference bits starts from a known value.
        std::memset(&settings, 0, sizeof settings);
        settings.m_dwPreferences = preferences;
        return settings;
    }

    static QCheckBox* Box(QWidget& dialog, const char* name)
    {
        // Looked up by object name; the tests dereference the result, so each name here must match
        // the dialog's.
        return dialog.findChild<QCheckBox*>(QLatin1String(name));
    }

    static void ClickOk(QWidget& dialog)
    {
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }

    std::string Entry() { return ReadBytes(m_home + "/config/autostart/OrbZolvane.desktop"); }

    std::string ExecLine()
    {
        const std::string entry = Entry();
        const auto start = entry.find("\nExec=");
        if (start == std::string::npos)
            return "(none)";
        // Returns what follows "\nExec=" (6 characters) up to the next line break. With no Exec
        // line it returns "(none)", so a present but empty value reads as "".
        return entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
    }
};

TEST_F(PreferencesDlgTest, ShowsTheBitsWithTheirTextsAndTips)
{
    CSettingsRecord settings = Settings(PREF_AUTOSTART | PREF_CHECK_ON_STARTUP);
    CPreferencesDlg dialog(settings);
    QCheckBox* autostart = Box(dialog, "autostartCheckBox");
    QCheckBox* tray = Box(dialog, "startInTrayCheckBox");
    QCheckBox* check = Box(dialog, "checkOnStartupCheckBox");
    EXPECT_EQ(autostart->text(), QStringLiteral("Start program automatically when your logon to Windows"));
    EXPECT_EQ(autostart->toolTip(), QStringLiteral("Run Zolvane on System startup"));
    EXPECT_EQ(tray->text(), QStringLiteral("Minimize program window on startup"));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Run in system tray"));
    EXPECT_EQ(check->text(), QStringLiteral("Check all Accounts on program startup"));
    EXPECT_EQ(check->toolTip(), QStringLiteral("Check all Accounts"));
    EXPECT_TRUE(autostart->isChecked());
    EXPECT_FALSE(tray->isChecked());
    // Enabled because autostart is on, though the tray bit is clear.
    EXPECT_TRUE(tray->isEnabled());
    EXPECT_TRUE(check->isChecked());
}

TEST_F(PreferencesDlgTest, TheTrayBoxFollowsTheAutostartBox)
{
    CSettingsRecord settings = Settings(PREF_START_IN_TRAY);
    CPreferencesDlg dialog(settings);
    dialog.show();
    QCheckBox* autostart = Box(dialog, "autostartCheckBox");
    QCheckBox* tray = Box(dialog, "startInTrayCheckBox");
    // The tray bit without autostart shows unchecked and disabled; the box is usable only while
    // autostart is checked.
    EXPECT_FALSE(tray->isChecked());
    EXPECT_FALSE(tray->isEnabled());
    QTest::mouseClick(autostart, Qt::LeftButton);
    EXPECT_TRUE(tray->isEnabled());
    EXPECT_FALSE(tray->isChecked());
    tray->setChecked(true);
    QTest::mouseClick(autostart, Qt::LeftButton);
    // Unchecking autostart clears the tray box as well as disabling it.
    EXPECT_FALSE(tray->isChecked());
    EXPECT_FALSE(tray->isEnabled());
}

TEST_F(PreferencesDlgTest, OkStoresTheBitsAndWritesTheAutostartEntry)
{
    CSettingsRecord settings = Settings(0);
    CPreferencesDlg dialog(settings);
    // Autostart goes first: click() does nothing on a disabled button, and the tray box is
    // disabled until autostart is on.
    Box(dialog, "autostartCheckBox")->click();
    Box(dialog, "startInTrayCheckBox")->click();
    Box(dialog, "checkOnStartupCheckBox")->click();
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.m_dwPreferences, PREF_AUTOSTART | PREF_START_IN_TRAY | PREF_CHECK_ON_STARTUP);
    // The quoted program path, followed by /tray because the tray bit was set.
    EXPECT_EQ(ExecLine(), "\"" + m_home + "/zolvane\" /tray");
    EXPECT_NE(Entry().find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(Entry().find("\nHidden=false\n"), std::string::npos);
}

TEST_F(PreferencesDlgTest, WithoutTheTrayTheCommandIsTheQuotedPathAlone)
{
    CSettingsRecord settings = Settings(0);
    CPreferencesDlg dialog(settings);
    Box(dialog, "autostartCheckBox")->click();
    ClickOk(dialog);
    EXPECT_EQ(ExecLine(), "\"" + m_home + "/zolvane\"");
    EXPECT_EQ(CAutostartEntry::Command(PREF_AUTOSTART), "\"" + m_home + "/zolvane\"");
}

TEST_F(PreferencesDlgTest, AutostartOffLeavesAnEntryThatStartsNothing)
{
    CSettingsRecord settings = Settings(PREF_AUTOSTART | PREF_START_IN_TRAY);
    CPreferencesDlg dialog(settings);
    Box(dialog, "autostartCheckBox")->click();
    ClickOk(dialog);
    // Clearing autostart clears the tray bit too. The entry is still written, with an empty Exec
    // value and Hidden=true.
    EXPECT_EQ(settings.m_dwPreferences, 0U);
    EXPECT_EQ(ExecLine(), "");
    EXPECT_NE(Entry().find("\nHidden=true\n"), std::string::npos);
}

TEST_F(PreferencesDlgTest, CancelChangesNothing)
{
    CSettingsRecord settings = Settings(PREF_CHECK_ON_STARTUP);
    CPreferencesDlg dialog(settings);
    Box(dialog, "autostartCheckBox")->click();
    dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(settings.m_dwPreferences, PREF_CHECK_ON_STARTUP);
    EXPECT_FALSE(std::filesystem::exists(m_home + "/config/autostart/OrbZolvane.desktop"));
}

TEST_F(PreferencesDlgTest, AFolderWithSpacesQuotesAndDollarsIsEscapedForTheEntry)
{
    const std::string folder = m_home + "/my \"apps\" $HOME\\x 100%";
    SetProgramFolder(folder);
    // Command only wraps the path in quotes. ExecValue escapes it for the entry file: inside the
    // quotes a quote, dollar or backslash gets a backslash, every backslash is then doubled, and %
    // becomes %%. So " turns into \\", $ into \\$, the single backslash into four, and 100% into
    // 100%%.
    EXPECT_EQ(CAutostartEntry::Command(PREF_AUTOSTART), "\"" + folder + "/zolvane\"");
    EXPECT_EQ(CAutostartEntry::ExecValue(PREF_AUTOSTART | PREF_START_IN_TRAY),
              "\"" + m_home + "/my \\\\\"apps\\\\\" \\\\$HOME\\\\\\\\x 100%%/zolvane\" /tray");
}

TEST_F(PreferencesDlgTest, ACommandLongerThan254CharactersIsNotWritten)
{
    // The folder is 1 + 244 = 245 characters. Adding "/zolvane" (8) and two quotes gives 255, one
    // over the 254 that Write accepts, so no file appears. One d fewer gives 254 and the entry is
    // written.
    SetProgramFolder("/" + std::string(244, 'd'));
    EXPECT_EQ(CAutostartEntry::Command(PREF_AUTOSTART).size(), 255U);
    EXPECT_FALSE(CAutostartEntry::Write(PREF_AUTOSTART));
    EXPECT_FALSE(std::filesystem::exists(m_home + "/config/autostart/OrbZolvane.desktop"));
    SetProgramFolder("/" + std::string(243, 'd'));
    EXPECT_EQ(CAutostartEntry::Command(PREF_AUTOSTART).size(), 254U);
    EXPECT_TRUE(CAutostartEntry::Write(PREF_AUTOSTART));
    EXPECT_TRUE(std::filesystem::exists(m_home + "/config/autostart/OrbZolvane.desktop"));
}

TEST_F(PreferencesDlgTest, TheWindowSavesTheSettingsOnOk)
{
    OpenWindow();
    // Registered before the click that opens the dialog; it ticks check on startup and presses OK.
    WhenDialogOpens([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("checkOnStartupCheckBox"))->click();
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    Find<QToolButton>("preferencesButton")->click();
    // The new bits reach both the settings file and the window's own copy.
    EXPECT_EQ(ReadSettings().m_dwPreferences, PREF_CHECK_ON_STARTUP);
    EXPECT_EQ(m_pWindow->Settings()->m_dwPreferences, PREF_CHECK_ON_STARTUP);
}

TEST_F(PreferencesDlgTest, CheckOnStartupStartsTheStartupCheck)
{
    WriteSettings(PREF_CHECK_ON_STARTUP, 0);
    OpenWindow();
    auto* timer = Find<QTimer>("startupCheckTimer");
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    // Closed and reopened so the window reads the cleared bit on its next start.
    CloseWindow();
    WriteSettings(0, 0);
    OpenWindow();
    EXPECT_FALSE(Find<QTimer>("startupCheckTimer")->isActive());
}

} // namespace
