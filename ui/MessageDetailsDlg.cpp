/*
 * Builds a read-only view of one message with three parts: a form of five single-line fields
 * filled from the row's cells, a fixed-width unwrapped text box holding the message, and an OK
 * button. The constructor keeps the text exactly as given for MessageText. The text box shows a
 * copy in which each CRLF pair is turned into LF. AddField creates each labelled field and adds it
 * to the form.
 */
#include "ui/MessageDetailsDlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMessageDetailsDlg::CMessageDetailsDlg(const Cells& cells, const QString& messageText, QWidget* parent)
    : QDialog(parent), m_strMessageText(messageText)
{
    setObjectName(QStringLiteral("messageDetailsDialog"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    AddField(form, "fromEdit", "From:", cells.m_strFrom);
    AddField(form, "subjectEdit", "Subject:", cells.m_strSubject);
    AddField(form, "toEdit", "To:", cells.m_strTo);
    AddField(form, "dateEdit", "Date:", cells.m_strDate);
    AddField(form, "sizeEdit", "Size:", cells.m_strSize);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("messageTextEdit"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString shown = messageText;
    // Only the shown copy loses its CR characters. m_strMessageText still holds the CRLF pairs, so
    // MessageText returns the text as it was given.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text->setPlainText(shown);

    // OK closes; the Cancel of the dialog is there but hidden (Escape).
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Cancel)->hide();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The stretch factor 1 gives the message box all the height left over when the dialog grows.
    // The form and the buttons keep their natural height.
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    resize(560, 480);
}

QLineEdit* CMessageDetailsDlg::AddField(QFormLayout* form, const char* name, const char* label, const QString& text)
{
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    // Each field starts from its first character, so a long address or subject is cut at its end,
    // not its start.
    edit->setCursorPosition(0);
    form->addRow(QString::fromLatin1(label), edit);
    return edit;
}
