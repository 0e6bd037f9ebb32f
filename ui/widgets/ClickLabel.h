#pragma once

#include <QLabel>

// A label that works as a link: a left click on it, while it is enabled,
// tells its owner which label it was by the control id it was given.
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

private:
    int m_nControlId;
};
