/*
 * Makes a check box act as the caption of a QGroupBox. The box is the frame's sibling, laid across
 * the frame's top edge, and its toggled signal enables or disables the frame. An event filter on
 * the frame moves the box after each move, resize or show of the frame. On show, it also moves the
 * box in the tab order to just ahead of the frame's first control.
 */
#include "ui/widgets/GroupCheckBox.h"

#include <QEvent>
#include <QGroupBox>

#include <algorithm>

CGroupCheckBox::CGroupCheckBox(const QString& text, QGroupBox* frame)
    : QCheckBox(text, frame->parentWidget()), m_pFrame(frame)
{
    m_pFrame->setTitle(QString());
    // The frame's edge must not show through the text.
    setAutoFillBackground(true);
    m_pFrame->installEventFilter(this);
    connect(this, &QCheckBox::toggled, this, &CGroupCheckBox::EnableFrame);
    EnableFrame(isChecked());
    PlaceOnFrame();
}

void CGroupCheckBox::SetCheck(bool checked)
{
    setChecked(checked);
    // Called explicitly because setChecked emits toggled only when the state actually changes.
    EnableFrame(checked);
}

int CGroupCheckBox::GetRise() const
{
    // A box 20 pixels high rises 10, so the frame's edge crosses its middle.
    return std::max(fontMetrics().height(), sizeHint().height()) / 2;
}

bool CGroupCheckBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pFrame &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceOnFrame();
    // By the time the frame shows, its controls are all made and in place.
    if (watched == m_pFrame && event->type() == QEvent::Show)
        TakeTabPlace();
    return QCheckBox::eventFilter(watched, event);
}

void CGroupCheckBox::PlaceOnFrame()
{
    // The text width plus 25 for the indicator and gap, unless the size hint is wider. For
    // example, 60 pixels of text gives 85.
    const int width = std::max(fontMetrics().horizontalAdvance(text()) + kExtraWidth, sizeHint().width());
    const int height = std::max(fontMetrics().height(), sizeHint().height());
    setGeometry(m_pFrame->x() + kIndent, m_pFrame->y() - GetRise(), width, height);
    // Stacks the box above its frame sibling, so that the frame's edge is not drawn over it.
    raise();
}

void CGroupCheckBox::EnableFrame(bool checked)
{
    m_pFrame->setEnabled(checked);
}

void CGroupCheckBox::TakeTabPlace()
{
    const auto tabStop = [](const QWidget* widget) { return (widget->focusPolicy() & Qt::TabFocus) != 0; };
    QWidget* first = nullptr;
    // A frame comes before its controls in the chain.
    for (QWidget* widget = m_pFrame->nextInFocusChain(); widget != m_pFrame; widget = widget->nextInFocusChain()) {
        if (m_pFrame->isAncestorOf(widget) && tabStop(widget)) {
            first = widget;
            break;
        }
    }
    if (first == nullptr)
        return;
    QWidget* before = first->previousInFocusChain();
    // Steps back past the box itself and past widgets Tab skips. If the walk wraps round to first,
    // there is no other stop and the order stays as it is.
    while (before != first && (before == this || !tabStop(before)))
        before = before->previousInFocusChain();
    if (before != first)
        QWidget::setTabOrder(before, this);
}
