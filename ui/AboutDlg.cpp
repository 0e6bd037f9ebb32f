/*
 * Builds the fixed-size About dialog: the program icon from the resources, the product name in
 * bold, the version text, and an OK button that accepts the dialog.
 */
#include "ui/AboutDlg.h"

#include "ui/ProgramResources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Icon 128, the program's own, at the size the dialog shows it.
constexpr const char* kProgramIcon = ":/icon/128-32.png";

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("aboutDialog");
    setWindowTitle("About Zolvane");

    auto* icon = new QLabel(this);
    icon->setObjectName("iconLabel");
    // Called before the pixmap is made, as the icon is read from a ":/" resource path.
    LoadProgramResources();
    icon->setPixmap(QPixmap(kProgramIcon));
    auto* product = new QLabel("Zolvane", this);
    product->setObjectName("productLabel");
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    auto* version = new QLabel(GetVersionText(), this);
    version->setObjectName("versionLabel");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(version);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    top->addSpacing(12);
    top->addWidget(ok, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // SetFixedSize makes the dialog take its layout's size and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CAboutDlg::GetVersionText()
{
    return QString("Version : %1.%2.%3.%4")
        .arg(ZOLVANE_VERSION_MAJOR)
        .arg(ZOLVANE_VERSION_MINOR)
        .arg(ZOLVANE_VERSION_PATCH)
        .arg(ZOLVANE_VERSION_TWEAK);
}
