/*
 * A one-line, plain-text label that draws its own shortened text. SetText records which ending
 * must stay whole, ShownText chooses middle or end shortening for the present width, and
 * paintEvent draws what ShownText returns. The size hints cap the width the label asks for by
 * character counts.
 */
#include "ui/widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void CElidedLabel::SetText(const QString& head, const QString& tail)
{
    m_strTail = tail;
    setText(head + tail);
    setToolTip(text());
    update();
}

QString CElidedLabel::ShownText() const
{
    const QString whole = text();
    const QFontMetrics metrics = fontMetrics();
    // The width left for the text, inside the contents rect and both margins.
    const int width = contentsRect().width() - 2 * margin();
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The text may have been set past SetText: then it has no tail of its own.
    const QString tail = whole.endsWith(m_strTail) ? m_strTail : QString();
    const int headWidth = width - metrics.horizontalAdvance(tail);
    const QString head = whole.left(whole.size() - tail.size());
    // Middle shortening is used only when there is a tail and the head keeps room for two
    // ellipses. With width 100 and a 40-pixel tail, headWidth is 60. A head room narrower than two
    // ellipses falls back to cutting the whole text at its right end.
    if (!tail.isEmpty() && headWidth >= metrics.horizontalAdvance(QStringLiteral("\u2026")) * 2)
        return metrics.elidedText(head, Qt::ElideMiddle, headWidth) + tail;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

QSize CElidedLabel::sizeHint() const
{
    const QSize natural = QLabel::sizeHint();
    const int most = fontMetrics().averageCharWidth() * kHintCharacters + 2 * margin();
    // Never wider than the natural width, and at most 40 average characters plus margins.
    return {std::min(natural.width(), most), natural.height()};
}

QSize CElidedLabel::minimumSizeHint() const
{
    const QSize natural = QLabel::minimumSizeHint();
    const int least = fontMetrics().averageCharWidth() * kMinimumCharacters + 2 * margin();
    return {std::min(natural.width(), least), natural.height()};
}

void CElidedLabel::paintEvent(QPaintEvent* event)
{
    // QFrame's handler draws only the frame, so QLabel does not draw the full text under the
    // shortened one.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}
