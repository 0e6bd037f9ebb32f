#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program's file dialog. Tests answer it in advance through a handler.
class CFileDialogEx
{
public:
    struct Request
    {
        QString m_strCaption;
        QString m_strFolder;
        QString m_strFilter;
    };
    // Returns the path chosen, or an empty text for Cancel.
    using Handler = std::function<QString(const Request&)>;

    // A save dialog that asks before it overwrites a file; the path chosen,
    // or an empty text when the user cancelled.
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // An empty handler shows the real dialog again.
    static void SetHandler(Handler handler);
};
