/*
 * Starts and ends the application. InitInstance takes the single-instance lock, lays out and
 * checks the user's data folder, starts sockets, then builds and shows the main dialog, warning
 * and stopping at the first failure. Run enters the Qt event loop unless End came first, and
 * destroys the dialog before it returns. End marks the run as ending, closes open message boxes
 * and asks the loop to quit.
 */
#include "ui/ZolvaneApp.h"

#include "platform/SocketApi.h"
#include "res/StringTable.h"
#include "storage/Databases.h"
#include "storage/FirstStart.h"
#include "storage/Folders.h"
#include "ui/MessageBox.h"
#include "ui/TextConversion.h"
#include "ui/ZolvaneDlg.h"

#include <QApplication>

CZolvaneApp::CZolvaneApp(QApplication& application, CDialogSeams seams)
    : m_application(application), m_seams(std::move(seams))
{
}

CZolvaneApp::~CZolvaneApp()
{
    // The dialog is destroyed in the body, before any member is.
    m_pMainWnd.reset();
}

bool CZolvaneApp::InitInstance()
{
    if (!m_instance.Acquire()) {
        // The running instance is left alone.
        const std::string& reason = m_instance.GetError();
        // An empty error from the lock gets the generic already-running message; any other error
        // text is shown as it is.
        CMessageBox::Show(nullptr, reason.empty() ? QString::fromLatin1(kAlreadyRunning) : ToQString(reason),
                          QMessageBox::Warning);
        return false;
    }
    // A new user's data folder is laid out before it is checked.
    std::string error;
    if (!LayOutUserDataHome(error)) {
        CMessageBox::Show(nullptr, ToQString(error), QMessageBox::Warning);
        return false;
    }
    // The settings file must exist once the layout is done, or the start stops.
    if (!FileExists(GetDataFolder() + kSettingsFileName)) {
        CMessageBox::Show(nullptr, QString::fromLatin1(kNoDataFolder), QMessageBox::Warning);
        return false;
    }
    if (!CSocketApi::Init()) {
        CMessageBox::Show(nullptr, QString::fromLatin1(LoadResString(IDP_SOCKETS_INIT_FAILED)), QMessageBox::Warning);
        return false;
    }
    m_pMainWnd = std::make_unique<CZolvaneDlg>(m_application.arguments(), m_seams);
    // Queued, so quit runs from the event loop after the signal's emitter returns.
    QObject::connect(m_pMainWnd.get(), &CZolvaneDlg::QuitRequested, &m_application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // When End has already been called, the dialog is built but not shown.
    if (!m_bEnding)
        m_pMainWnd->ShowAtStartUp();
    return true;
}

int CZolvaneApp::Run()
{
    if (m_bEnding) {
        // Ended before the loop: the dialog goes and 0 is returned without entering exec.
        m_pMainWnd.reset();
        return 0;
    }
    const int code = QApplication::exec();
    // The dialog is destroyed here, while the QApplication still exists.
    m_pMainWnd.reset();
    return code;
}

void CZolvaneApp::End()
{
    m_bEnding = true;
    CMessageBox::CloseAll();
    // Before the event loop runs this does nothing: Run sees m_bEnding.
    QCoreApplication::quit();
}
