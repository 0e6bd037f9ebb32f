#pragma once

#include "platform/InstanceLock.h"
#include "ui/DialogSeams.h"

#include <memory>

class CZolvaneDlg;
class QApplication;

// The application: lets only one instance run, checks the data folder,
// initialises sockets, then runs the main window until the program is to
// end.
class CZolvaneApp
{
public:
    static constexpr const char* kAlreadyRunning = "Zolvane is already running";
    static constexpr const char* kNoDataFolder = "Problem opening Database. Please check your Data folder";
    // The exit code of a start that was refused.
    static constexpr int kExitRefused = 2;

    explicit CZolvaneApp(QApplication& application, CDialogSeams seams = {});
    // Destroys the main window (which saves everything), then lets another
    // instance start.
    ~CZolvaneApp();
    CZolvaneApp(const CZolvaneApp&) = delete;
    CZolvaneApp& operator=(const CZolvaneApp&) = delete;

    // The start-up up to a shown main window (hidden with "/tray"); a new
    // user's data folder is laid out first. False, after showing why, when
    // another instance runs, when that layout fails, when the data folder
    // has no settings database, or when sockets cannot be initialised.
    bool InitInstance();
    // Handles the main window's events until it asks to end; the exit code.
    // Returns 0 at once when the program was ended during the start-up.
    int Run();
    // Ends the program in order from wherever it stands (SIGTERM, the end
    // of the desktop session): a message box on screen closes and no other
    // appears; during the start-up the window is not shown and Run returns
    // at once; while the window runs, its event loop ends.
    void End();

    CZolvaneDlg* MainWindow() const { return m_pMainWnd.get(); }

private:
    QApplication& m_application;
    CDialogSeams m_seams;
    CInstanceLock m_instance;
    std::unique_ptr<CZolvaneDlg> m_pMainWnd;
    bool m_bEnding = false;
};
