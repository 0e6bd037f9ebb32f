#pragma once

#include "filter/TextFile.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;
class QListWidget;

// The list editor: one list (black 'B', white 'W' or filter 'F') of one
// account, straight from its file. Entries typed in are trimmed, cut to
// 70 characters, lower-cased and put at the top; entries from the file stay
// as they were. OK writes the entries sorted without regard to case, each
// followed by CR LF; Cancel writes nothing. "Edit" opens the file as plain
// text and then reads it again, dropping what was not yet saved here.
class CListEditDlg : public QDialog
{
    Q_OBJECT

public:
    CListEditDlg(char kind, std::uint32_t accountId, QWidget* parent = nullptr);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the file again: every CR removed, empty lines dropped.
    void Load();
    void OnAdd();
    void OnRemove();
    void OnEdit();

    std::string m_strPath;
    QString m_strTitle;
    CStringArray m_entries; // the lines of the list box, in the same order
    QListWidget* m_pList;
    QLineEdit* m_pEntryEdit;
};
