#include "ui/widgets/ClickLabel.h"

#include <QMouseEvent>

CClickLabel::CClickLabel(const QString& text, int controlId, QWidget* parent)
    : QLabel(text, parent), m_nControlId(controlId)
{
    setCursor(Qt::PointingHandCursor);
    // Drawn as a link while enabled; a disabled label greys out as usual.
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setForegroundRole(QPalette::Link);
}

void CClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_nControlId);
    QLabel::mouseReleaseEvent(event);
}
