/*
 * Shows the log as read-only text and offers the log menu's commands on it. contextMenuEvent picks
 * the menu by m_nContextMenuId, which the owner sets through SetContextMenuId. View and Clear act
 * on the file that LogPath gives for m_nLogNumber. AppendText adds text at the end and keeps the
 * last line in view.
 */
#include "ui/LogEdit.h"

#include "storage/Folders.h"
#include "storage/LogFile.h"
#include "ui/DesktopOpener.h"
#include "ui/MessageBox.h"
#include "ui/TextConversion.h"
#include "ui/widgets/FileDialogEx.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

#include <cstdio>

CLogEdit::CLogEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    // Read-only, but in the normal colours of a text box.
    QPalette colours = palette();
    // setColor without a group sets every group, so the inactive and disabled states use the
    // active base colour too.
    colours.setColor(QPalette::Base, colours.color(QPalette::Active, QPalette::Base));
    setPalette(colours);
}

std::string CLogEdit::LogPath(unsigned logNumber)
{
    // Number 0 is the current log; any other number names a file in the log folder, padded with
    // zeros to 8 digits, so 42 gives "00000042.log".
    if (logNumber == 0)
        return GetLogPath();
    char name[32];
    std::snprintf(name, sizeof name, "%08u.log", logNumber);
    return GetLogFolder() + name;
}

void CLogEdit::AppendText(const QString& text)
{
    // Uses a cursor of its own, so the widget's cursor and selection stay where the user left
    // them.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QMenu* CLogEdit::CreateLogMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("logMenu"));
    QAction* view = menu->addAction(QStringLiteral("View"), this, &CLogEdit::OnView);
    view->setObjectName(QStringLiteral("logViewAction"));
    QAction* selectAll = menu->addAction(QStringLiteral("Select All"), this, &CLogEdit::OnSelectAll);
    selectAll->setObjectName(QStringLiteral("logSelectAllAction"));
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear"), this, &CLogEdit::OnClear);
    clear->setObjectName(QStringLiteral("logClearAction"));
    return menu;
}

void CLogEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // kNoMenu shows nothing, kOwnMenu shows the edit's standard menu, and any other id, kLogMenu
    // included, shows the log menu.
    if (m_nContextMenuId == kNoMenu)
        return;
    if (m_nContextMenuId == kOwnMenu) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    setFocus(Qt::PopupFocusReason);
    QMenu* menu = CreateLogMenu(this);
    // A new menu is made for each request and deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CLogEdit::OnView()
{
    ViewLogFile(m_nLogNumber);
}

void CLogEdit::OnSelectAll()
{
    selectAll();
}

void CLogEdit::ViewLogFile(unsigned logNumber)
{
    const std::string path = LogPath(logNumber);
    if (FileExists(path))
        CDesktopOpener::Open(QUrl::fromLocalFile(ToQString(path)));
}

void CLogEdit::OnClear()
{
    const std::string path = LogPath(m_nLogNumber);
    const QMessageBox::StandardButton answer = CMessageBox::AskYesNoCancel(this, QString::fromLatin1(kSaveQuestion));
    // Cancel, or a box closed any other way, leaves both the log and the pane untouched.
    if (answer == QMessageBox::Cancel)
        return;
    // Stays empty for No, so no copy is made.
    std::string copyPath;
    if (answer == QMessageBox::Yes) {
        copyPath = ToStdString(CFileDialogEx::GetSaveFileName(
            this, QString::fromLatin1(kSaveCaption), ToQString(GetLogFolder()), QString::fromLatin1(kSaveFilter)));
    }
    std::string error;
    if (!ClearLogFile(path, copyPath, error)) {
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
        // On failure the pane is kept only while the file is still there; if the file is gone, the
        // pane is emptied anyway.
        if (FileExists(path))
            return;
    }
    clear();
}
