#pragma once

#include <QDialog>
#include <QString>

// "About Zolvane": the program icon, the product name and the version the
// program was built with, and OK. Nothing in it can be edited.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Version : " and the four numbers of the version, dot-separated.
    static QString GetVersionText();
};
