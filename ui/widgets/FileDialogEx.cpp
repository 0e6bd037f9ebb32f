#include "ui/widgets/FileDialogEx.h"

#include <QFileDialog>

namespace {

CFileDialogEx::Handler& CurrentHandler()
{
    static CFileDialogEx::Handler handler;
    return handler;
}

} // namespace

QString CFileDialogEx::GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    if (CurrentHandler())
        return CurrentHandler()(Request{caption, folder, filter});
    // QFileDialog asks before overwriting unless told otherwise, and has no
    // read-only check box.
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

void CFileDialogEx::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}
