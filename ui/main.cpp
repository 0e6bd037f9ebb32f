#include "ui/DialogWiring.h"
#include "ui/QuitOnSignal.h"
#include "ui/ZolvaneApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zolvane"));
    QApplication::setApplicationVersion(QStringLiteral(ZOLVANE_VERSION));
    // Closing or hiding the window does not end the program: Exit does.
    QApplication::setQuitOnLastWindowClosed(false);
    CQuitOnSignal endOnSignal;
    QObject::connect(&endOnSignal, &CQuitOnSignal::Signalled, &application, &QCoreApplication::quit);
    CZolvaneApp zolvane(application, MakeDialogSeams());
    if (!zolvane.InitInstance())
        return CZolvaneApp::kExitRefused;
    return zolvane.Run();
}
