#pragma once

#include <QLabel>

// A one-line label that asks for no more width than a few characters. When
// its text does not fit, the first part is shortened in its middle (with
// "…", never inside a character) so that the last part still shows whole;
// when even that does not fit, the text is shortened at its end. The whole
// text is the label's tool tip.
class CElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    // Shows head followed by tail (text() is the two together).
    void SetText(const QString& head, const QString& tail);
    // The text as the label draws it at its present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Characters the label asks room for at most, and at least.
    static constexpr int kHintCharacters = 40;
    static constexpr int kMinimumCharacters = 8;

    QString m_strTail;
};
