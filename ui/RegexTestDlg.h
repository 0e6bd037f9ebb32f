#pragma once

#include <QDialog>

class QLineEdit;

// "Regular Expression Tester": searches the expression, exactly as typed
// and case-sensitive, in the phrase, and answers "Regular Expression Found"
// or "Regular Expression NOT found" (also for an empty expression or one
// that does not compile). Both texts start empty; nothing is kept.
class CRegexTestDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CRegexTestDlg(QWidget* parent = nullptr);

private:
    void OnTest();

    QLineEdit* m_pPhraseEdit;
    QLineEdit* m_pExpressionEdit;
};
