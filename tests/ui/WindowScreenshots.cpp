// Saves pictures of the main window as a person sees it: on the program
// folder given (whose first account should reach a POP3 server), after
// Connect has listed the messages, sorted, with its menus and the dialogs
// it opens. Not a test; run under a display:
//   xvfb-run -a build/tests/ui/window_screenshots PROGRAM_FOLDER OUT_FOLDER

#include "storage/Folders.h"
#include "ui/DialogWiring.h"
#include "ui/MessageDetailsDlg.h"
#include "ui/PreferencesDlg.h"
#include "ui/SortListCtrl.h"
#include "ui/ZolvaneDlg.h"
#include "ui/widgets/BitmapButton.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <iostream>

namespace {

// Output folder, set once in main before any picture is saved.
QString g_folder;

// Loops while handling events, so layout, painting and timers run between steps; each
// processEvents call lasts at most 20 ms.
void Pause(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Save(QWidget& widget, const QString& name)
{
    // The pause lets a widget that has just changed repaint before grab renders it.
    Pause(200);
    const QString path = g_folder + "/" + name + ".png";
    // Saved paths go to standard output and failures to standard error; the run carries on either
    // way.
    if (!widget.grab().save(path))
        std::cerr << "cannot write " << path.toStdString() << "\n";
    else
        std::cout << path.toStdString() << "\n";
}

// Runs command, and saves the modal dialog it opens as name, then closes it.
void SaveModal(const std::function<void()>& command, const QString& name)
{
    // The timer has no parent and polls every 50 ms; it is deleted through deleteLater once a
    // modal widget appears.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, name] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        Save(*dialog, name);
        // reject is queued so the dialog's own event loop, still running inside command, ends only
        // after the grab; a modal that is not a QDialog is left open.
        if (auto* box = qobject_cast<QDialog*>(dialog))
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
    });
    poll->start(50);
    // command may block in the modal's event loop, so polling is started first and runs from that
    // nested loop.
    command();
}

void SaveMenu(QMenu* menu, const QPoint& where, const QString& name)
{
    // popup returns at once, unlike exec, so the menu can be grabbed and then hidden.
    menu->popup(where);
    Save(*menu, name);
    menu->hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: window_screenshots PROGRAM_FOLDER OUT_FOLDER\n";
        return 2;
    }
    SetProgramFolder(argv[1]);
    g_folder = QString::fromLocal8Bit(argv[2]);

    CZolvaneDlg window({QStringLiteral("zolvane")}, MakeDialogSeams());
    window.resize(820, 600);
    window.show();
    Save(window, "01-main-started");

    // This first click connects; the click at the end disconnects before the last picture.
    window.findChild<QToolButton*>(QStringLiteral("connectButton"))->click();
    QElapsedTimer listing;
    listing.start();
    // Waits at most 20 s while the session lists messages or the window is busy.
    while ((window.IsSessionListing() || window.IsBusy()) && listing.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    auto* list = window.findChild<CSortListCtrl*>(QStringLiteral("messageList"));
    Save(window, "02-main-listed");

    // Each column sorted one way and the other (a first click on "From"
    // sorts it descending).
    const char* columns[] = {"from", "subject", "to", "date", "size"};
    for (int column = 0; column < list->columnCount(); ++column) {
        for (int click = 0; click < 2; ++click) {
            // Each call turns the column's order; IsSortAscending then names the picture up or
            // down.
            list->OnHeaderItemClick(column, Qt::LeftButton);
            Save(window, QStringLiteral("03-main-sorted-by-%1-%2")
                             .arg(QLatin1String(columns[column]),
                                  list->IsSortAscending() ? QStringLiteral("up") : QStringLiteral("down")));
        }
    }
    // Column 3 is date; after one more click, row 1 is selected and rows 1 and 3 are checked for
    // the final sorted picture.
    list->OnHeaderItemClick(3, Qt::LeftButton);
    list->topLevelItem(1)->setSelected(true);
    list->SetChecked(1, true);
    list->SetChecked(3, true);
    Save(window, "03-main-sorted-by-date");

    window.resize(600, 320);
    Save(window, "04-main-small");
    window.resize(1100, 760);
    Save(window, "05-main-large");
    window.resize(820, 600);

    // The message menu is built on demand and placed near the list's top-left corner; the other
    // menus are found by object name.
    SaveMenu(window.CreateMessageMenu(), list->viewport()->mapToGlobal(QPoint(60, 40)), "06-message-menu");
    SaveMenu(window.findChild<QMenu*>(QStringLiteral("trayMenu")), QPoint(100, 100), "07-tray-menu");
    SaveMenu(window.findChild<QMenu*>(QStringLiteral("helpPopupMenu")), QPoint(100, 100), "08-help-popup");
    SaveMenu(window.findChild<QMenu*>(QStringLiteral("taskMenu")), QPoint(100, 100), "09-task-menu");

    // Each handler opens a modal dialog; SaveModal grabs it and rejects it, so the next step runs.
    SaveModal([&window] { window.OnMessageProperties(); }, "10-message-details");
    SaveModal([&window] { window.OnPreferences(); }, "11-preferences");
    SaveModal([&window] { window.OnEditAccount(); }, "12-account-dialog");
    SaveModal([&window] { window.OnAddToBlackList(); }, "13-new-address");
    SaveModal([&window] { window.OnAbout(); }, "14-about");
    SaveModal([&window] { window.SelectByCriteria(false); }, "15-group-select");

    window.findChild<QToolButton*>(QStringLiteral("connectButton"))->click();
    Save(window, "16-main-disconnected");
    return 0;
}
