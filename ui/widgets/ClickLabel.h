#pragma once

#include <QLabel>

// A label that works as a link: a left click on it, or Space or Enter while
// it has the focus (Tab reaches it), tells its owner which label it was by
// the control id it was given, while it is enabled.
class CClickLabel : public QLabel
{
    Q_OBJECT

public:
    CClickLabel(const QString& text, int controlId, QWidget* parent = nullptr);

    int GetControlId() const { return m_nControlId; }

signals:
    void clicked(int controlId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nControlId;
};
