#include "ui/AboutDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;

QPixmap ProgramIcon(const QWidget& dialog)
{
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation)
                           : QApplication::windowIcon();
    return icon.pixmap(kIconSize, kIconSize);
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("aboutDialog");
    setWindowTitle("About Zolvane");

    auto* icon = new QLabel(this);
    icon->setObjectName("iconLabel");
    icon->setPixmap(ProgramIcon(*this));
    auto* product = new QLabel("Zolvane", this);
    product->setObjectName("productLabel");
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
