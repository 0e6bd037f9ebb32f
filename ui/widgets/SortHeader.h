#pragma once

#include <QHeaderView>
#include <QVector>

// A list header that can show a small bitmap on the right of a column's
// heading (the sort arrow), never over the heading's text, and tells which
// mouse button clicked a column.
class CSortHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit CSortHeader(QWidget* parent = nullptr);

    // Shows bitmap number bitmapId on the right of column's heading; 0
    // shows none.
    void SetSectionBitmap(int column, int bitmapId);
    int SectionBitmap(int column) const;

signals:
    // A column heading was clicked (pressed and released on it).
    void ColumnClicked(int column, Qt::MouseButton button);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int kBitmapMargin = 4;
    static constexpr int kBitmapSize = 15;

    QVector<int> m_bitmaps;
    int m_nPressedColumn = -1;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
    // A press that resized or moved a column is no click.
    bool m_bDragged = false;
};
