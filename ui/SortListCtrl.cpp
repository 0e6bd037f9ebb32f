/*
 * A QTreeWidget used as a flat, sortable list of checkable rows. Each column has a sort type
 * (text, integer, date or decimal) set from letters. StoreValues parses each non-text cell once,
 * when its row is added or the types change, and keeps the value under kCellValueRole. Sorting,
 * insertion in order and CellValue then compare those stored values instead of reparsing text. A
 * left click on a heading sets or reverses the sort, moves the header arrow and reorders the rows;
 * the arrow is later read back to tell whether an order is in force.
 */
#include "ui/SortListCtrl.h"

#include "platform/DateTime.h"
#include "ui/TextConversion.h"
#include "ui/widgets/SortHeader.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// These per-item roles hold, in order, the caller's number for the row on column 0, optional
// original bytes behind a cell, and the parsed sort value of a cell.
constexpr int kItemDataRole = Qt::UserRole;
constexpr int kCellSourceRole = Qt::UserRole + 1;
constexpr int kCellValueRole = Qt::UserRole + 2;
// Appended to the caller's letters, so a column with no letter of its own reads 'S', which is
// text.
constexpr const char* kTypePadding = "SSSSSSSSSS";

int TypeOfLetter(QChar letter)
{
    switch (letter.unicode()) {
    case 'I':
        return CSortListCtrl::kSortInteger;
    case 'D':
        return CSortListCtrl::kSortDate;
    case 'F':
        return CSortListCtrl::kSortDecimal;
    default:
        return CSortListCtrl::kSortText;
    }
}

int Sign(long long value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// A row while one sort runs: the row and its value in the sorted column.
struct CSortItem
{
    QTreeWidgetItem* m_pItem;
    QVariant m_value;
    // Records the selection before the rows are taken out, because taking them out drops it.
    bool m_bSelected;
};

} // namespace

CSortListCtrl::CSortListCtrl(QWidget* parent) : QTreeWidget(parent), m_pHeader(new CSortHeader(this))
{
    setHeader(m_pHeader);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_nColumnType.fill(kSortText);
    m_columnAlignment.fill(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_pHeader, &CSortHeader::ColumnClicked, this, &CSortListCtrl::OnHeaderItemClick);
    // Resizing any other column stretches the stretch column again. A resize of the stretch column
    // itself is left as it is until the viewport or another column changes.
    connect(m_pHeader, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != m_nStretchColumn)
            StretchColumn();
    });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { emit RightClicked(viewport()->mapToGlobal(position)); });
}

void CSortListCtrl::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    if (menuKey || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        event->accept();
        // At the current row, or at the list's top left without one.
        const QRect row = visualRect(currentIndex());
        const QPoint position = row.isValid() ? QPoint(row.left() + 1, row.bottom()) : QPoint(0, 0);
        emit RightClicked(viewport()->mapToGlobal(position));
        return;
    }
    // The check box is the first cell's: Space works on it from any cell.
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && current.isValid() && current.column() != 0)
        selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    QTreeWidget::keyPressEvent(event);
}

void CSortListCtrl::InsertColumn(int column, const QString& heading, int width, Qt::Alignment alignment)
{
    // Columns at or past kMaxColumns are ignored, because the type and alignment arrays have only
    // kMaxColumns entries.
    if (column < 0 || column >= kMaxColumns)
        return;
    if (columnCount() <= column)
        setColumnCount(column + 1);
    const Qt::Alignment cellAlignment = alignment | Qt::AlignVCenter;
    m_columnAlignment[static_cast<std::size_t>(column)] = cellAlignment;
    headerItem()->setText(column, heading);
    headerItem()->setTextAlignment(column, cellAlignment);
    setColumnWidth(column, width);
}

void CSortListCtrl::SetStretchColumn(int column, int minimumWidth)
{
    m_nStretchColumn = column;
    m_nStretchMinimum = minimumWidth;
    StretchColumn();
}

void CSortListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    StretchColumn();
}

void CSortListCtrl::StretchColumn()
{
    // m_bStretching stops the sectionResized signal raised by setColumnWidth from re-entering this
    // method. A negative stretch column, or one past the count, does nothing.
    if (m_bStretching || m_nStretchColumn < 0 || m_nStretchColumn >= columnCount())
        return;
    int others = 0;
    for (int column = 0; column < columnCount(); ++column) {
        if (column != m_nStretchColumn && !isColumnHidden(column))
            others += columnWidth(column);
    }
    // Example: a viewport 600 wide, other visible columns 450 wide and a minimum of 200. The
    // stretch column gets max(200, 150), which is 200.
    const int width = std::max(m_nStretchMinimum, viewport()->width() - others);
    if (width == columnWidth(m_nStretchColumn))
        return;
    m_bStretching = true;
    setColumnWidth(m_nStretchColumn, width);
    m_bStretching = false;
}

int CSortListCtrl::HeightForRows(int rows) const
{
    // A row as the list draws it: a check box beside a line of text.
    QStyleOptionViewItem row;
    initViewItemOption(&row);
    row.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    row.text = QStringLiteral("Xg");
    const int rowHeight = style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), this).height();
    // The height that shows exactly rows rows. It adds the header, rows times one styled row, both
    // frame edges and the height of a horizontal scroll bar.
    return header()->sizeHint().height() + rows * rowHeight + 2 * frameWidth() +
           horizontalScrollBar()->sizeHint().height();
}

void CSortListCtrl::SetColumnTypes(const QString& letters)
{
    // "SSSDI" becomes "SSSDISSSSSSSSSS", so every column up to the count has a letter.
    const QString padded = letters + QLatin1String(kTypePadding);
    const int columns = std::min(columnCount(), kMaxColumns);
    for (int column = 0; column < columns; ++column)
        m_nColumnType[static_cast<std::size_t>(column)] = TypeOfLetter(padded.at(column));
    // Existing rows are parsed again because their stored values follow the old types.
    for (int row = 0; row < topLevelItemCount(); ++row)
        StoreValues(*topLevelItem(row));
}

int CSortListCtrl::GetColumnType(int column) const
{
    return column >= 0 && column < kMaxColumns ? m_nColumnType[static_cast<std::size_t>(column)] : 0;
}

void CSortListCtrl::SetSortBitmaps(int descendingBitmapId, int ascendingBitmapId)
{
    m_nDescendingBitmapId = descendingBitmapId;
    m_nAscendingBitmapId = ascendingBitmapId;
}

void CSortListCtrl::OnHeaderItemClick(int column, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || column < 0 || column >= columnCount())
        return;
    // A click on the sorted column reverses its order. A click on any other column starts
    // ascending.
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    m_nSortColumn = column;
    ShowSortImage(m_nSortColumn, m_bSortAscending);
    const int type = GetColumnType(m_nSortColumn);
    // The sign of the parameter carries the direction: the type for ascending, minus the type for
    // descending.
    SortRows(m_nSortColumn, m_bSortAscending ? type : -type);
}

void CSortListCtrl::ShowSortImage(int column, bool ascending)
{
    // Each heading keeps its alignment, arrow or not.
    const int bitmapId = ascending ? m_nAscendingBitmapId : m_nDescendingBitmapId;
    for (int item = 0; item < columnCount(); ++item)
        m_pHeader->SetSectionBitmap(item, item == column ? bitmapId : 0);
}

int CSortListCtrl::HeaderBitmapId(int column) const
{
    return m_pHeader->SectionBitmap(column);
}

int CSortListCtrl::CompareItems(const QString& first, const QString& second, int sortParameter)
{
    const int type = std::abs(sortParameter);
    return CompareValues(ValueOfText(first, type), ValueOfText(second, type), sortParameter);
}

QVariant CSortListCtrl::ValueOfText(const QString& text, int type)
{
    switch (type) {
    case kSortInteger:
        // atol reads only a leading number, so "12 KB" gives 12 and a text without a leading
        // number gives 0.
        return QVariant::fromValue<qlonglong>(std::atol(text.toUtf8().constData()));
    case kSortText:
        return text;
    case kSortDate: {
        CDateTime date;
        // A text that does not parse gives an invalid QVariant, which CompareValues treats as
        // level with anything.
        return date.ParseDateTime(ToStdString(text)) ? QVariant(date.GetDays()) : QVariant();
    }
    case kSortDecimal:
        return std::atof(text.toUtf8().constData());
    default:
        return {};
    }
}

int CSortListCtrl::CompareValues(const QVariant& first, const QVariant& second, int sortParameter)
{
    const int direction = sortParameter >= 0 ? 1 : -1;
    switch (std::abs(sortParameter)) {
    case kSortInteger:
        return Sign(first.toLongLong() - second.toLongLong()) * direction;
    case kSortText:
        // The comparison ignores case, so "abc" and "ABC" compare equal and keep their order in
        // the stable sort.
        return Sign(QString::compare(first.toString(), second.toString(), Qt::CaseInsensitive)) * direction;
    case kSortDate:
        // A text that is no date sorts level with anything.
        if (!first.isValid() || !second.isValid())
            return 0;
        return (first.toDouble() < second.toDouble() ? -1 : 1) * direction;
    case kSortDecimal:
        return (first.toDouble() < second.toDouble() ? -1 : 1) * direction;
    default:
        return 0;
    }
}

void CSortListCtrl::StoreValues(QTreeWidgetItem& item) const
{
    // A text column's value is its text, which the item has already.
    for (int column = 0; column < std::min(item.columnCount(), kMaxColumns); ++column) {
        const int type = GetColumnType(column);
        item.setData(column, kCellValueRole, type == kSortText ? QVariant() : ValueOfText(item.text(column), type));
    }
}

QVariant CSortListCtrl::ValueOf(const QTreeWidgetItem& item, int column) const
{
    const int type = GetColumnType(column);
    // Text columns read the item's text directly, so a cell whose text changes later sorts by its
    // new text. Other columns use the value parsed when the row was added or the types last
    // changed.
    if (type == kSortText)
        return item.text(column);
    return item.data(column, kCellValueRole);
}

void CSortListCtrl::SortRows(int column, int sortParameter)
{
    // The current item is remembered because taking out the rows resets the current index.
    QTreeWidgetItem* current = currentItem();
    std::vector<CSortItem> rows;
    rows.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        rows.push_back(CSortItem{item, ValueOf(*item, column), item->isSelected()});
    }
    // A stable merge sort stays within the rows whatever the comparison
    // says of equal dates (+1 both ways) or of texts that are no date (0).
    std::stable_sort(rows.begin(), rows.end(), [sortParameter](const CSortItem& first, const CSortItem& second) {
        return CompareValues(first.m_value, second.m_value, sortParameter) < 0;
    });
    // Takes all rows out and adds them back in sorted order. The same item objects move, and none
    // is deleted.
    const QList<QTreeWidgetItem*> taken = invisibleRootItem()->takeChildren();
    Q_UNUSED(taken);
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(static_cast<qsizetype>(rows.size()));
    for (const CSortItem& row : rows)
        sorted.append(row.m_pItem);
    addTopLevelItems(sorted);
    for (const CSortItem& row : rows)
        row.m_pItem->setSelected(row.m_bSelected);
    if (current != nullptr)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

int CSortListCtrl::InsertRow(int row, const QStringList& cells, std::uint32_t itemData)
{
    auto* item = new QTreeWidgetItem();
    // Rows can be checked and selected but not edited. Only column 0 carries a check state, and it
    // starts unchecked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    for (int column = 0; column < cells.size(); ++column) {
        item->setText(column, cells.at(column));
        // Each cell's tooltip repeats its text, so a cell that is cut off can still be read in
        // full.
        item->setToolTip(column, cells.at(column));
        if (column < kMaxColumns)
            item->setTextAlignment(column, m_columnAlignment[static_cast<std::size_t>(column)]);
    }
    StoreValues(*item);
    item->setData(0, kItemDataRole, QVariant::fromValue<quint32>(itemData));
    item->setCheckState(0, Qt::Unchecked);
    // An out-of-range row is clamped: -5 inserts at the top, and a row past the end appends.
    const int position = std::clamp(row, 0, topLevelItemCount());
    insertTopLevelItem(position, item);
    return position;
}

int CSortListCtrl::InsertRowInOrder(const QStringList& cells, std::uint32_t itemData)
{
    // No arrow on the sort column means no order is shown, so the new row goes to the top.
    if (HeaderBitmapId(m_nSortColumn) == 0)
        return InsertRow(0, cells, itemData);
    const int type = GetColumnType(m_nSortColumn);
    const int sortParameter = m_bSortAscending ? type : -type;
    // The new row's value is parsed as StoreValues parses stored cells, so it compares like the
    // existing rows.
    const QVariant value = ValueOfText(cells.value(m_nSortColumn), type);
    int low = 0;
    int high = RowCount();
    // A binary search finds the first row that is not less than the new value, so the new row
    // lands above rows equal to it. Example: ascending sizes 5, 12, 40 and a new 12. Middle 1
    // gives 12 against 12, which is 0, so high becomes 1. Middle 0 gives 5 against 12, which is
    // less, so low becomes 1. The new row goes in at row 1, above the old 12.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareValues(CellValue(middle, m_nSortColumn), value, sortParameter) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return InsertRow(low, cells, itemData);
}

void CSortListCtrl::DeleteRow(int row)
{
    // takeTopLevelItem returns null for a row out of range, and deleting null does nothing.
    delete takeTopLevelItem(row);
}

void CSortListCtrl::DeleteAllRows()
{
    // Deletes every row. The headings and column types stay.
    clear();
}

QString CSortListCtrl::CellText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item == nullptr ? QString() : item->text(column);
}

QVariant CSortListCtrl::CellValue(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 0 || column >= columnCount())
        return {};
    return ValueOf(*item, column);
}

void CSortListCtrl::SetCellSource(int row, int column, const std::string& bytes)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 0 || column >= columnCount())
        return;
    // Keeps the original bytes of a cell apart from its shown text. An empty string is stored too,
    // and CellSource then returns it as empty.
    item->setData(column, kCellSourceRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string CSortListCtrl::CellSource(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return {};
    const QVariant source = item->data(column, kCellSourceRole);
    if (!source.isValid())
        return ToStdString(item->text(column));
    const QByteArray bytes = source.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::uint32_t CSortListCtrl::RowData(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // Returns the number InsertRow stored on column 0. A row out of range also gives 0, which
    // cannot be told apart from a stored 0.
    return item == nullptr ? 0 : item->data(0, kItemDataRole).value<quint32>();
}

bool CSortListCtrl::IsChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && item->checkState(0) == Qt::Checked;
}

void CSortListCtrl::SetChecked(int row, bool checked)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int CSortListCtrl::FirstSelectedRow() const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        // Scans in display order, so the result is the topmost selected row, not the one selected
        // first.
        if (topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}
