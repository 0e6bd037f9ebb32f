#include "ui/MessageBox.h"

namespace {

CMessageBox::Handler& CurrentHandler()
{
    static CMessageBox::Handler handler;
    return handler;
}

} // namespace

void CMessageBox::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}

QMessageBox::StandardButton CMessageBox::Ask(QWidget* parent, const Request& request)
{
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
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}
