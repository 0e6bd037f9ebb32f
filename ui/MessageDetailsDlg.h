#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

// "Message Details": the five cells of a message list row and the message
// text (header, a blank line, and the body when it was fetched), as a
// reader sees them (CReadableMessage). Nothing in it can be edited.
class CMessageDetailsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Message Details";

    struct Cells
    {
        QString m_strFrom;
        QString m_strSubject;
        QString m_strTo;
        QString m_strDate;
        QString m_strSize;
    };

    CMessageDetailsDlg(const Cells& cells, const QString& messageText, QWidget* parent = nullptr);

    // The message text as it was given (line ends as received).
    const QString& MessageText() const { return m_strMessageText; }

private:
    QLineEdit* AddField(class QFormLayout* form, const char* name, const char* label, const QString& text);

    QString m_strMessageText;
};
