#include "ui/widgets/ClickLabel.h"

#include <QMouseEvent>

CClickLabel::CClickLabel(const QString& text, int controlId, QWidget* parent)
    : QLabel(text, parent), m_nControlId(controlId)
{
    setCursor(Qt::PointingHandCursor);
    // Drawn as a link.
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setForegroundRole(QPalette::Link);
    // Disabled, it greys out like any other text.
    QPalette colours = palette();
    colours.setColor(QPalette::Disabled, QPalette::Link, colours.color(QPalette::Disabled, QPalette::WindowText));
    setPalette(colours);
}

void CClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_nControlId);
    QLabel::mouseReleaseEvent(event);
}
