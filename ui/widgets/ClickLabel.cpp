#include "ui/widgets/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

CClickLabel::CClickLabel(const QString& text, int controlId, QWidget* parent)
    : QLabel(text, parent), m_nControlId(controlId)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click opens at once.
    setFocusPolicy(Qt::TabFocus);
    // Room for the focus frame around the text.
    setMargin(2);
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

void CClickLabel::keyPressEvent(QKeyEvent* event)
{
    const bool activates = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (activates) {
            event->accept();
            emit clicked(m_nControlId);
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void CClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Only the keyboard gives the label the focus: the frame always shows.
    option.state |= QStyle::State_KeyboardFocusChange;
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
