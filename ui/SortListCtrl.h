#pragma once

#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <string>

class CSortHeader;

// A list in report view whose rows carry a check box and a 32-bit item
// datum, and which sorts its rows when a column heading is clicked,
// comparing each column by a declared type. Each cell keeps, beside its
// text, the value the text stands for in its column's type (read once when
// the row is inserted), which sorting compares. The heading of the sorted
// column shows an arrow bitmap.
class CSortListCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    // Sort type codes, from the letters I, S, D and F.
    enum : int { kSortInteger = 1, kSortText = 2, kSortDate = 3, kSortDecimal = 4 };
    static constexpr int kMaxColumns = 12;

    explicit CSortListCtrl(QWidget* parent = nullptr);

    // Adds column with its heading, width in pixels and alignment.
    void InsertColumn(int column, const QString& heading, int width, Qt::Alignment alignment);

    // column takes the width the others leave, but never less than
    // minimumWidth (the user may still size it until the list is resized).
    void SetStretchColumn(int column, int minimumWidth);

    // Gives each column, from the left, the type of its letter ("SSSDI");
    // columns beyond the letters sort as text. The values behind the cells
    // of rows already there are read again.
    void SetColumnTypes(const QString& letters);
    int GetColumnType(int column) const;
    // The bitmaps of a column sorted descending and ascending.
    void SetSortBitmaps(int descendingBitmapId, int ascendingBitmapId);

    // A click on a column heading: the left button sorts by that column,
    // the other way round when it is already the sort column.
    void OnHeaderItemClick(int column, Qt::MouseButton button);
    // Shows the arrow of the direction in column's heading, none in others.
    void ShowSortImage(int column, bool ascending);
    // The comparison of two cell texts: negative when first goes first.
    // sortParameter is the column's type, negative for a descending sort.
    static int CompareItems(const QString& first, const QString& second, int sortParameter);
    // The value a cell's text stands for in a column of type: the leading
    // number of an integer or decimal column ("12 KB" is 12), the day count
    // of a date column (invalid for a text that is no date), the text
    // itself in a text column; invalid for an unknown type.
    static QVariant ValueOfText(const QString& text, int type);
    // CompareItems on the values of two cells of a column.
    static int CompareValues(const QVariant& first, const QVariant& second, int sortParameter);

    int SortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }
    // The bitmap shown in a column's heading; 0 for none.
    int HeaderBitmapId(int column) const;

    // The height that shows rows whole rows under the headings, with room
    // for a horizontal scroll bar.
    int HeightForRows(int rows) const;

    // Rows, numbered from the top.
    int RowCount() const { return topLevelItemCount(); }
    // Inserts an unchecked row before row (at the end when row is past it);
    // returns the row it became.
    int InsertRow(int row, const QStringList& cells, std::uint32_t itemData);
    // Inserts an unchecked row where the sort that the arrow shows puts it,
    // before the rows it does not sort after (so that rows filled one by
    // one end as a sort of them would leave them); at the top while no
    // heading shows the arrow. Returns the row it became.
    int InsertRowInOrder(const QStringList& cells, std::uint32_t itemData);
    void DeleteRow(int row);
    void DeleteAllRows();
    QString CellText(int row, int column) const;
    // The value behind a cell (ValueOfText of its text in its column's
    // type); invalid for a row or column out of range.
    QVariant CellValue(int row, int column) const;
    // A cell's source: the bytes its text was made from (a header field as
    // it came, behind the decoded text shown), kept with the row wherever
    // a sort moves it. Nothing happens for a row or column out of range.
    void SetCellSource(int row, int column, const std::string& bytes);
    // The source set for a cell; the UTF-8 of its text when none was set.
    std::string CellSource(int row, int column) const;
    std::uint32_t RowData(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The first row (from the top) in the selected state; -1 for none.
    int FirstSelectedRow() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Space marks or unmarks the current row whichever of its cells is
    // current; Shift+F10 and the menu key ask for the current row's menu.
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // The right button was clicked in the list at a screen position, or the
    // keyboard asked for the menu (at the current row).
    void RightClicked(const QPoint& globalPosition);

private:
    void SortRows(int column, int sortParameter);
    // Keeps the value of each of an item's cells in its column's type.
    void StoreValues(QTreeWidgetItem& item) const;
    QVariant ValueOf(const QTreeWidgetItem& item, int column) const;
    void StretchColumn();

    CSortHeader* m_pHeader;
    int m_nSortColumn = 0;
    bool m_bSortAscending = true;
    int m_nDescendingBitmapId = 0;
    int m_nAscendingBitmapId = 0;
    std::array<int, kMaxColumns> m_nColumnType{};
    std::array<Qt::Alignment, kMaxColumns> m_columnAlignment{};
    int m_nStretchColumn = -1;
    int m_nStretchMinimum = 0;
    bool m_bStretching = false;
};
