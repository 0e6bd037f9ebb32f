/*
 * Proposes a text for an account's black or white list. On OK it appends that text as one entry to
 * the list's file. The file path is chosen once in the constructor from the kind, so accept only
 * needs the edited text. Any kind other than kBlackList selects the white list.
 */
#include "ui/NewAddressDlg.h"

#include "filter/AddressLists.h"
#include "filter/SearchText.h"
#include "ui/DialogText.h"
#include "ui/TextConversion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBoxWidth = 360;

} // namespace

CNewAddressDlg::CNewAddressDlg(const QString& text, char kind, std::uint32_t accountId, QWidget* parent)
    : QDialog(parent), m_strPath(GetListPath(kind == kBlackList ? kBlackList : kWhiteList, accountId))
{
    setObjectName("newAddressDialog");
    setWindowTitle(kind == kBlackList ? "Add New Black listed Email address" : "Add New White listed Email address");
    auto* label = new QLabel("Enter a partial email address or regular expression", this);
    m_pAddressEdit = new QLineEdit(text, this);
    m_pAddressEdit->setObjectName("addressEdit");
    m_pAddressEdit->setMinimumWidth(kBoxWidth);
    label->setBuddy(m_pAddressEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewAddressDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewAddressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pAddressEdit);
    layout->addWidget(buttons);
    // The dialog has a fixed size that it cannot leave. Its width comes from the edit box's
    // minimum.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CNewAddressDlg::accept()
{
    const std::string entry = LowerAscii(ToStdString(m_pAddressEdit->text().trimmed()));
    if (!entry.empty())
        CTextFile(kListSeparator).Append(m_strPath, entry + kListSeparator);
    // The dialog closes whether or not anything was written.
    QDialog::accept();
}
