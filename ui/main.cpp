#include "ui/DialogWiring.h"
#include "ui/QuitOnSignal.h"
#include "ui/ZolvaneApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zolvane"));
    QApplication::setApplicationVersion(QStringLiteral(ZOLVANE_VERSION));
    // Ties the window to the installed desktop entry (its name and icon on
    // Wayland, where the window names no class).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zolvane.Zolvane"));
    // Closing or hiding the window does not end the program: Exit does.
    QApplication::setQuitOnLastWindowClosed(false);
    CQuitOnSignal endOnSignal;
    CZolvaneApp zolvane(application, MakeDialogSeams());
    // Also while a refusal or a warning of the start-up is on screen.
    QObject::connect(&endOnSignal, &CQuitOnSignal::Signalled, &application, [&zolvane] { zolvane.End(); });
    if (!zolvane.InitInstance())
        return CZolvaneApp::kExitRefused;
    return zolvane.Run();
}
