// The main window on the desktop: showing and hiding it, the tray icon's
// clicks, Exit, the timers, and the commands that open Preferences, the log
// and the help.
#include "ui/ZolvaneDlg.h"

#include "storage/Databases.h"
#include "storage/Folders.h"
#include "ui/DesktopOpener.h"
#include "ui/LogEdit.h"
#include "ui/MessageBox.h"
#include "ui/PreferencesDlg.h"
#include "ui/TextConversion.h"
#include "ui/TrayIcon.h"

#include <QCloseEvent>

#include <filesystem>

namespace {

constexpr const char* kHelpFileName = "zolvane.html";
// Where an installed program's help page lies, from its folder.
constexpr const char* kInstalledHelpFolder = "../share/zolvane";

// The help page beside the program, else the installed one; empty when
// there is neither.
std::string HelpFilePath()
{
    const std::string beside = GetProgramFolder() + "/" + kHelpFileName;
    if (FileExists(beside))
        return beside;
    const std::filesystem::path installed =
        std::filesystem::path(GetProgramFolder()) / kInstalledHelpFolder / kHelpFileName;
    const std::string path = installed.lexically_normal().string();
    return FileExists(path) ? path : std::string();
}

} // namespace

void CZolvaneDlg::ShowAtStartUp()
{
    if (m_bStartMinimized)
        showMinimized();
    else
        show();
}

void CZolvaneDlg::setVisible(bool visible)
{
    // Started with "/tray", the window stays hidden until the tray icon
    // asks for it.
    if (visible && !m_bShowAllowed)
        return;
    QMainWindow::setVisible(visible);
}

void CZolvaneDlg::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimised, only the tray icon remains (when there is a notification
    // area to bring the window back from).
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) != 0 &&
        CTrayIcon::IsAvailable())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void CZolvaneDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit QuitRequested();
}

void CZolvaneDlg::OnExit()
{
    emit QuitRequested();
}

void CZolvaneDlg::OnShowWindow()
{
    m_bShowAllowed = true;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CZolvaneDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        OnShowWindow();
}

void CZolvaneDlg::OnStartupCheckTimer()
{
    m_pStartupCheckTimer->stop();
    QueueWork([this] { m_pScheduler->CheckAccounts(-1, true); });
}

void CZolvaneDlg::OnMinuteTimer()
{
    QueueWork([this] { m_pScheduler->MinuteTick(); });
}

void CZolvaneDlg::OnNewAccountTimer()
{
    m_pNewAccountTimer->stop();
    OnNewAccount();
}

void CZolvaneDlg::OnPreferences()
{
    CPreferencesDlg dialog(*m_pSettings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::string error;
    if (!SaveSettings(m_settingsList, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
}

void CZolvaneDlg::OnViewLog()
{
    CLogEdit::ViewLogFile(0);
}

void CZolvaneDlg::ShowHelp(int context)
{
    // The help beside the program, else where an installed program's help
    // lies, at the context's anchor; no help file, no help.
    const std::string path = HelpFilePath();
    if (path.empty())
        return;
    QUrl url = QUrl::fromLocalFile(ToQString(path));
    if (context != kHelpContents)
        url.setFragment(QString::number(context));
    CDesktopOpener::Open(url);
}

void CZolvaneDlg::OnHelpContents()
{
    ShowHelp(kHelpContents);
}

void CZolvaneDlg::OnAbout()
{
    if (m_seams.m_runAboutDialog)
        m_seams.m_runAboutDialog(this);
}
