#pragma once

#include "storage/Account.h"

#include <QGroupBox>

class CElidedLabel;
class QLabel;

// "POP3 Server Information": the account's server and title, when it was
// last listed, and what the listing found.
class CAccountInfoBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit CAccountInfoBox(QWidget* parent = nullptr);

    // "Account :" server [title] (the server shortened when the box is too
    // narrow, the whole text as tool tip), "Last Connected :" (empty for a date that
    // is not valid or before 1900), "# of Messages :", "Mail Box Size :" KB.
    void ShowAccountInfo(const CAccount& account);
    // Empties the four fields (no account).
    void Clear();

private:
    // Names value and lays it out after its caption.
    void AddRow(class QGridLayout* grid, int row, int column, const char* name, const char* label, QLabel* value);

    CElidedLabel* m_pAccount;
    QLabel* m_pLastConnected;
    QLabel* m_pMessageCount;
    QLabel* m_pMailboxSize;
};
