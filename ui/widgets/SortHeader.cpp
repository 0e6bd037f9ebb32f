/*
 * A horizontal header that can paint a numbered bitmap at the right end of a section and reports
 * clicks together with their mouse button. A press records the column and button and clears the
 * drag flag. The release emits ColumnClicked only if it lands on the same column with the same
 * button and no section was resized or moved in between. Both recorded values are reset after
 * every release.
 */
#include "ui/widgets/SortHeader.h"

#include "ui/widgets/BitmapButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

CSortHeader::CSortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // These also fire outside a press, but each press clears the flag again.
    connect(this, &QHeaderView::sectionResized, this, [this] { m_bDragged = true; });
    connect(this, &QHeaderView::sectionMoved, this, [this] { m_bDragged = true; });
}

void CSortHeader::SetSectionBitmap(int column, int bitmapId)
{
    if (column < 0)
        return;
    // Grows the list on demand, and columns never set read as 0 (no bitmap). Setting column 5 on
    // an empty list makes 6 entries, with entries 0 to 4 set to 0.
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
    const int bitmapId = SectionBitmap(logicalIndex);
    if (bitmapId == 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section as the style draws it, but with the heading kept left of
    // the bitmap, aligned as it is within the room that is left.
    painter->save();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QPixmap pixmap = CBitmapButton::LoadBitmap(bitmapId).pixmap(QSize(kBitmapSize, kBitmapSize));
    const QSize size = pixmap.deviceIndependentSize().toSize();
    // Right-aligned 4 pixels in and centred vertically. For a section whose right edge is 199, the
    // 15-pixel bitmap spans 181 to 195.
    const QPoint bitmapTopLeft(rect.right() - kBitmapMargin - size.width() + 1, rect.center().y() - size.height() / 2);
    const QRect bitmapRect(bitmapTopLeft, size);
    QStyleOptionHeaderV2 label = option;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    // Ends the heading 4 pixels short of the bitmap: 181 - 4 - 1 = 176 in the example above.
    label.rect.setRight(std::min(label.rect.right(), bitmapRect.left() - kBitmapMargin - 1));
    // In a section too narrow for any heading the rect is invalid, so only the bitmap is drawn.
    if (label.rect.isValid())
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->drawPixmap(bitmapRect.topLeft(), pixmap);
    painter->restore();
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
    // The drag flag is read after the base handler has run, so a resize or move signalled during
    // this release also cancels the click.
    QHeaderView::mouseReleaseEvent(event);
    if (click && !m_bDragged)
        emit ColumnClicked(column, event->button());
    m_nPressedColumn = -1;
    m_pressedButton = Qt::NoButton;
}
