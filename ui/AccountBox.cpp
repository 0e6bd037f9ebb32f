/*
 * A combo box of account titles, each entry carrying its account number as data; Rebuild refills
 * it with signals blocked, and CurrentAccountId reads the number back.
 */
#include "ui/AccountBox.h"

#include "ui/TextConversion.h"

#include <QSignalBlocker>

CAccountBox::CAccountBox(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
}

void CAccountBox::Rebuild(const CAccountList& accounts, std::uint32_t accountId)
{
    const QSignalBlocker quiet(this);
    const int remembered = currentIndex();
    clear();
    for (const auto& account : accounts)
        addItem(FieldToQString(account->m_szTitle), QVariant::fromValue<quint32>(account->m_nAccountId));
    int index = findData(QVariant::fromValue<quint32>(accountId));
    if (index < 0)
        index = remembered < 0 ? 0 : remembered;
    // An index past the end, such as remembered entry 3 of a list now two long, becomes -1 and
    // then entry 0; an empty list stays without a selection.
    setCurrentIndex(index < count() ? index : -1);
    if (currentIndex() < 0)
        setCurrentIndex(0);
}

std::optional<std::uint32_t> CAccountBox::CurrentAccountId() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData().value<quint32>();
}
