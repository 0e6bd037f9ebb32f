#include "ui/ListTextDlg.h"

#include "filter/AddressLists.h"
#include "ui/TextConversion.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace {

constexpr int kBoxWidth = 420;
constexpr int kBoxHeight = 300;
// A bullet: the single byte of the old code page, and the UTF-8 one (U+2022).
constexpr unsigned char kByteBullet = 0x95;
constexpr std::string_view kBullet = "\xe2\x80\xa2";

// The length of the UTF-8 character at the start of bytes; 0 when the
// bytes there are no UTF-8 character.
std::size_t Utf8Length(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    if (lead < 0x80)
        length = 1;
    else if (lead >= 0xC2 && lead < 0xE0)
        length = 2;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3;
    else if (lead >= 0xF0 && lead < 0xF5)
        length = 4;
    if (length == 0 || length > bytes.size())
        return 0;
    for (std::size_t at = 1; at < length; ++at) {
        if ((static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// The file's text without bullets, and without the CRs that do not end a
// line: one entry per line. A byte 0x95 inside a UTF-8 character is part of
// that character, not a bullet.
std::string WithoutBullets(std::string_view bytes)
{
    std::string kept;
    while (!bytes.empty()) {
        const std::size_t length = Utf8Length(bytes);
        const std::string_view character = bytes.substr(0, std::max<std::size_t>(length, 1));
        const bool bullet =
            character == kBullet || (length == 0 && static_cast<unsigned char>(bytes[0]) == kByteBullet);
        const bool strayReturn = character == "\r" && (bytes.size() < 2 || bytes[1] != '\n');
        if (!bullet && !strayReturn)
            kept += character;
        bytes.remove_prefix(character.size());
    }
    return kept;
}

} // namespace

CListTextDlg::CListTextDlg(const std::string& path, const QString& caption, QWidget* parent)
    : QDialog(parent), m_strPath(path)
{
    setObjectName("listTextDialog");
    setWindowTitle(caption);
    m_pTextEdit = new QPlainTextEdit(this);
    m_pTextEdit->setObjectName("textEdit");
    m_pTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pTextEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pTextEdit->setMinimumSize(kBoxWidth, kBoxHeight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    // Enter starts a new line in the box; only a click presses OK.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CListTextDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CListTextDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTextEdit);
    layout->addWidget(buttons);

    std::string bytes;
    CTextFile(kListSeparator).ReadAll(m_strPath, bytes);
    // The box has line breaks of its own.
    m_pTextEdit->setPlainText(ToQString(WithoutBullets(bytes)).replace(u"\r\n"_qs, u"\n"_qs));
}

void CListTextDlg::accept()
{
    QString text = m_pTextEdit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(u"\n"_qs, u"\r\n"_qs);
    CTextFile(kListSeparator).WriteAll(m_strPath, ToStdString(text));
    QDialog::accept();
}
