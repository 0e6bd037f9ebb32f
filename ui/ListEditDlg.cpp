/*
 * Lets the user edit one account's list file as a list of entries. The constructor resolves the
 * file's path and title from the list kind and account, builds the widgets and calls Load.
 * m_entries must stay in step with the list box row for row, so every change touches both at the
 * same index. OnAdd puts a new entry at the top, OnRemove drops the selected row, and OnEdit hands
 * the file to CListTextDlg and then reloads it. accept sorts the entries and writes the file
 * before closing.
 */
#include "ui/ListEditDlg.h"

#include "filter/AddressLists.h"
#include "filter/SearchText.h"
#include "ui/DialogText.h"
#include "ui/ListTextDlg.h"
#include "ui/TextConversion.h"
#include "ui/widgets/BitmapButton.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// Length limits: the entry box holds kEntryBoxLength characters, and OnAdd cuts what it stores to
// kEntryLength.
constexpr int kEntryBoxLength = 69;
constexpr int kEntryLength = 70;
constexpr int kListWidth = 360;
constexpr int kListHeight = 220;

// The pictures of the program's own buttons that fit an entry: an envelope
// with a plus, a pencil, a cross.
enum : int { kAddPicture = 129, kEditPicture = 130, kRemovePicture = 131 };

CBitmapButton* ImageButton(QWidget* dialog, int picture, const QString& caption, const QString& name)
{
    auto* button = new CBitmapButton(picture, caption, dialog);
    button->setObjectName(name);
    button->setText(caption);
    return button;
}

// text cut to count characters, never between the halves of a pair.
QString CutCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    // count is expected to be at least 1. If character count-1 is the first half of a surrogate
    // pair, that half is dropped too: with count 70 and a high surrogate at index 69, 69
    // characters are kept.
    return text.left(text[count - 1].isHighSurrogate() ? count - 1 : count);
}

} // namespace

CListEditDlg::CListEditDlg(char kind, std::uint32_t accountId, QWidget* parent)
    : QDialog(parent), m_strPath(GetListPath(kind, accountId)), m_strTitle(GetListTitle(kind))
{
    setObjectName("listEditDialog");
    setWindowTitle(m_strTitle);

    m_pList = new QListWidget(this);
    m_pList->setObjectName("entriesList");
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->setMinimumSize(kListWidth, kListHeight);
    CBitmapButton* remove = ImageButton(this, kRemovePicture, "Remove an item", "removeButton");
    CBitmapButton* edit = ImageButton(this, kEditPicture, "Edit", "editButton");
    auto* label = new QLabel("Enter the entire or partial email address / keyword(s)", this);
    m_pEntryEdit = new QLineEdit(this);
    m_pEntryEdit->setObjectName("entryEdit");
    m_pEntryEdit->setMaxLength(kEntryBoxLength);
    // The event filter turns Enter in this box into Add, rather than letting it press the dialog's
    // default button.
    m_pEntryEdit->installEventFilter(this);
    label->setBuddy(m_pEntryEdit);
    CBitmapButton* add = ImageButton(this, kAddPicture, "Add an item", "addButton");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");

    auto* side = new QVBoxLayout;
    side->addWidget(remove);
    side->addWidget(edit);
    side->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pList, 0, 0);
    layout->addLayout(side, 0, 1);
    layout->addWidget(label, 1, 0, 1, 2);
    layout->addWidget(m_pEntryEdit, 2, 0);
    layout->addWidget(add, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);

    connect(add, &QToolButton::clicked, this, &CListEditDlg::OnAdd);
    connect(remove, &QToolButton::clicked, this, &CListEditDlg::OnRemove);
    connect(edit, &QToolButton::clicked, this, &CListEditDlg::OnEdit);
    connect(buttons, &QDialogButtonBox::accepted, this, &CListEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CListEditDlg::reject);
    // Load runs last, once the list box exists.
    Load();
}

void CListEditDlg::accept()
{
    // The sort is stable, so entries that differ only in case keep their current order.
    std::stable_sort(m_entries.begin(), m_entries.end(), LessIgnoringCase);
    CTextFile(kListSeparator).WriteLines(m_strPath, m_entries);
    QDialog::accept();
}

bool CListEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEntryEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnAdd();
            // Returning true consumes the key so it never reaches the dialog; other keys and other
            // objects fall through.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CListEditDlg::Load()
{
    CStringArray lines;
    CTextFile(kListSeparator).ReadLines(m_strPath, lines);
    // Both are emptied together so that a reload keeps them in step.
    m_entries.clear();
    m_pList->clear();
    for (auto& line : lines) {
        // Removes every CR in the line, not only a trailing one; a line that held nothing but CRs
        // is then dropped.
        std::erase(line, '\r');
        if (line.empty())
            continue;
        m_pList->addItem(ToQString(line));
        m_entries.push_back(std::move(line));
    }
}

void CListEditDlg::OnAdd()
{
    const QString text = m_pEntryEdit->text().trimmed();
    if (!text.isEmpty()) {
        // The text was trimmed first, so blanks alone add nothing, and the cut applies to the
        // trimmed text.
        std::string entry = LowerAscii(ToStdString(CutCharacters(text, kEntryLength)));
        // Inserting at row 0 and at index 0 together keeps the two sequences aligned.
        m_pList->insertItem(0, ToQString(entry));
        m_entries.insert(m_entries.begin(), std::move(entry));
        m_pEntryEdit->clear();
    }
    // Focus returns to the box even when nothing was added.
    m_pEntryEdit->setFocus();
}

void CListEditDlg::OnRemove()
{
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    // Single selection allows at most one selected item, and its row is also its index in
    // m_entries.
    const int row = m_pList->row(selected.front());
    delete m_pList->takeItem(row);
    m_entries.erase(m_entries.begin() + row);
}

void CListEditDlg::OnEdit()
{
    CListTextDlg editor(m_strPath, m_strTitle, this);
    editor.exec();
    // Reloads whether the editor was accepted or cancelled.
    Load();
}
