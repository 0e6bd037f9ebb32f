#pragma once

#include <QPlainTextEdit>

class QMenu;

// The session log pane: a read-only text that shows what was logged since
// the program started, with its own context menu "View", "Select All" and
// "Clear".
class CLogEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Context menu ids: the edit's own menu, none, and the log pane's menu.
    static constexpr int kOwnMenu = 0;
    static constexpr int kNoMenu = 0xFFFF;
    static constexpr int kLogMenu = 155;

    static constexpr const char* kSaveQuestion = "Would you like to save the log file?";
    static constexpr const char* kSaveCaption = "Save log file as ";
    static constexpr const char* kSaveFilter = "LOG Files (*.log)";

    explicit CLogEdit(QWidget* parent = nullptr);

    void SetContextMenuId(int menuId) { m_nContextMenuId = menuId; }
    int ContextMenuId() const { return m_nContextMenuId; }
    void SetLogNumber(unsigned number) { m_nLogNumber = number; }

    // Adds text at the end of the pane and scrolls it into view.
    void AppendText(const QString& text);
    // The log pane's menu, its actions connected to the commands below.
    QMenu* CreateLogMenu(QWidget* parent);

    // "View": opens the log file with the desktop's viewer when it exists.
    void OnView();
    // "Select All".
    void OnSelectAll();
    // "Clear": offers to save a copy, then deletes the log and empties the
    // pane.
    void OnClear();

    // Opens the log file of number logNumber, when it exists, with the
    // desktop's viewer (also the window's "View log file").
    static void ViewLogFile(unsigned logNumber = 0);
    // The path of the log file of a number (0: the log).
    static std::string LogPath(unsigned logNumber);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_nContextMenuId = kOwnMenu;
    unsigned m_nLogNumber = 0;
};
