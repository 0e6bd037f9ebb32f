#pragma once

#include "storage/Account.h"

#include <QComboBox>

#include <cstdint>
#include <optional>

// The account box of the main window: one entry per account, in list
// order, showing the title and carrying the account number.
class CAccountBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CAccountBox(QWidget* parent = nullptr);

    // Refills the box from the list and selects the entry of accountId;
    // without one the entry at the index selected before, or entry 0 when
    // there was none or that index is gone. Sends no selection change.
    void Rebuild(const CAccountList& accounts, std::uint32_t accountId);
    // The number of the selected entry's account; none without a selection.
    std::optional<std::uint32_t> CurrentAccountId() const;
};
