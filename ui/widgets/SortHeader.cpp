#include "ui/widgets/SortHeader.h"

#include "ui/widgets/BitmapButton.h"

#include <QMouseEvent>
#include <QPainter>

CSortHeader::CSortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionResized, this, [this] { m_bDragged = true; });
    connect(this, &QHeaderView::sectionMoved, this, [this] { m_bDragged = true; });
}

void CSortHeader::SetSectionBitmap(int column, int bitmapId)
{
    if (column < 0)
        return;
    if (column >= m_bitmaps.size())
        m_bitmaps.resize(column + 1);
    m_bitmaps[column] = bitmapId;
    viewport()->update();
}

int CSortHeader::SectionBitmap(int column) const
{
    return column >= 0 && column < m_bitmaps.size() ? m_bitmaps[column] : 0;
}

void CSortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const int bitmapId = SectionBitmap(logicalIndex);
    if (bitmapId == 0)
        return;
    const QPixmap pixmap = CBitmapButton::LoadBitmap(bitmapId).pixmap(QSize(15, 15));
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const QPoint topLeft(rect.right() - kBitmapMargin - size.width(), rect.center().y() - size.height() / 2);
    painter->drawPixmap(topLeft, pixmap);
}

void CSortHeader::mousePressEvent(QMouseEvent* event)
{
    m_nPressedColumn = logicalIndexAt(event->position().toPoint());
    m_pressedButton = event->button();
    m_bDragged = false;
    QHeaderView::mousePressEvent(event);
}

void CSortHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const int column = logicalIndexAt(event->position().toPoint());
    const bool click = column >= 0 && column == m_nPressedColumn && event->button() == m_pressedButton;
    QHeaderView::mouseReleaseEvent(event);
    if (click && !m_bDragged)
        emit ColumnClicked(column, event->button());
    m_nPressedColumn = -1;
    m_pressedButton = Qt::NoButton;
}
