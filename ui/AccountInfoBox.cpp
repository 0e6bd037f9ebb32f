/*
 * Builds the "POP3 Server Information" box as a two-by-two grid of caption and value labels, and
 * fills or empties the four values from an account record. The constructor creates the value
 * labels and hands each to AddRow, which names it, makes it selectable and places its caption
 * before it. ShowAccountInfo and Clear then change only the values' text.
 */
#include "ui/AccountInfoBox.h"

#include "engine/NoteAction.h"
#include "ui/TextConversion.h"
#include "ui/widgets/ElidedLabel.h"

#include <QGridLayout>
#include <QLabel>

CAccountInfoBox::CAccountInfoBox(QWidget* parent) : QGroupBox(QStringLiteral("POP3 Server Information"), parent)
{
    setObjectName(QStringLiteral("serverInfoGroupBox"));
    // Columns 0 and 2 hold captions and columns 1 and 3 hold values; account and message count
    // share row 0, last connected and mailbox size share row 1.
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    m_pAccount = new CElidedLabel(this);
    m_pLastConnected = new QLabel(this);
    m_pMessageCount = new QLabel(this);
    m_pMailboxSize = new QLabel(this);
    AddRow(grid, 0, 0, "accountInfoLabel", "Account :", m_pAccount);
    AddRow(grid, 1, 0, "lastConnectedLabel", "Last Connected :", m_pLastConnected);
    AddRow(grid, 0, 2, "messageCountLabel", "# of Messages :", m_pMessageCount);
    AddRow(grid, 1, 2, "mailboxSizeLabel", "Mail Box Size :", m_pMailboxSize);
    // The shortened account text is drawn, not selected.
    m_pAccount->setTextInteractionFlags(Qt::NoTextInteraction);
    // Spare width goes three parts to the account column for every one part to the count column,
    // so a long server name gets most of the room.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 20);
}

void CAccountInfoBox::AddRow(QGridLayout* grid, int row, int column, const char* name, const char* label, QLabel* value)
{
    auto* caption = new QLabel(QString::fromLatin1(label), this);
    value->setObjectName(QLatin1String(name));
    // Values can be selected with the mouse for copying; the constructor turns this off again for
    // the account label once AddRow has run.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(60);
    caption->setBuddy(value);
    grid->addWidget(caption, row, column, Qt::AlignLeft);
    grid->addWidget(value, row, column + 1);
}

void CAccountInfoBox::ShowAccountInfo(const CAccount& account)
{
    // The title stays in sight however long the server's name.
    m_pAccount->SetText(FieldToQString(account.m_szServer),
                        QStringLiteral(" [%1]").arg(FieldToQString(account.m_szTitle)));
    const CDateTime last = account.GetLastConnected();
    // A date is shown only when it is valid and its year is 1900 or later; otherwise the field is
    // left empty.
    const bool shown = last.IsValid() && last.GetYear() >= 1900;
    m_pLastConnected->setText(shown ? ToQString(last.Format(kLogTimeFormat)) : QString());
    m_pMessageCount->setText(QString::number(account.m_nMessageCount));
    m_pMailboxSize->setText(QStringLiteral("%1 KB").arg(static_cast<int>(account.m_nMailboxSizeKB)));
}

void CAccountInfoBox::Clear()
{
    // Empties both parts of the shortened label, the server and the title.
    m_pAccount->SetText(QString(), QString());
    m_pLastConnected->clear();
    m_pMessageCount->clear();
    m_pMailboxSize->clear();
}
