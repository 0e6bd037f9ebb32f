/*
 * Routes every box through Ask, which answers in a fixed order: NoButton once CloseAll has run,
 * otherwise the installed handler, otherwise a real modal QMessageBox. Show, AskYesNo and
 * AskYesNoCancel only build the Request and narrow the answer.
 */
#include "ui/MessageBox.h"

#include <QApplication>

namespace {

CMessageBox::Handler& CurrentHandler()
{
    // Built on first use, and empty until SetHandler installs a handler.
    static CMessageBox::Handler handler;
    return handler;
}

// Boxes are no longer shown once the program is to end.
bool g_bClosed = false;

} // namespace

void CMessageBox::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}

void CMessageBox::CloseAll()
{
    // Nothing resets this flag, so it lasts for the rest of the run.
    g_bClosed = true;
    // Closed so, a box answers no button at all; boxes opened from within
    // another close with it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only visible QMessageBox windows among the top-level widgets are closed, and their
        // callers then read NoButton as their closed answer.
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible())
            box->done(QMessageBox::NoButton);
    }
}

QMessageBox::StandardButton CMessageBox::Ask(QWidget* parent, const Request& request)
{
    if (g_bClosed)
        return QMessageBox::NoButton;
    if (CurrentHandler())
        return CurrentHandler()(request);
    QMessageBox box(request.m_icon, kCaption, request.m_strText, request.m_buttons, parent);
    if (request.m_defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.m_defaultButton);
    const int answer = box.exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

void CMessageBox::Show(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    Ask(parent, Request{text, QMessageBox::Ok, icon, QMessageBox::Ok});
}

bool CMessageBox::AskYesNo(QWidget* parent, const QString& text)
{
    return Ask(parent, Request{text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No}) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton CMessageBox::AskYesNoCancel(QWidget* parent, const QString& text)
{
    const QMessageBox::StandardButton answer =
        Ask(parent, Request{text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
                            QMessageBox::Yes});
    // NoButton from a box that was closed or shut down, or any other button, becomes Cancel.
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}
