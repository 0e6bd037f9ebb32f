#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

// The plain-text editor of a list file: the whole file in one box, one
// entry per line (bullets and stray CRs removed when it is read). OK
// replaces the file by the text as typed, each line ended by CR LF; Cancel
// writes nothing.
class CListTextDlg : public QDialog
{
    Q_OBJECT

public:
    CListTextDlg(const std::string& path, const QString& caption, QWidget* parent = nullptr);

    void accept() override;

private:
    std::string m_strPath;
    QPlainTextEdit* m_pTextEdit;
};
