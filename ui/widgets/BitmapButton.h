#pragma once

#include <QToolButton>

class QMenu;

// A small picture button: its caption becomes its tool tip, it lights up
// under the mouse, and it may open a drop-down menu.
class CBitmapButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 24;

    // A button showing bitmap number bitmapId, with the tool tip caption.
    CBitmapButton(int bitmapId, const QString& caption, QWidget* parent = nullptr);

    // Shows another bitmap and tool tip (the Connect button's two states).
    void SetBitmap(int bitmapId, const QString& caption);
    int BitmapId() const { return m_nBitmapId; }
    // A click opens menu instead of sending a click.
    void SetDropDownMenu(QMenu* menu);

    // The picture of a bitmap number, from the program's resources.
    static QIcon LoadBitmap(int bitmapId);

private:
    int m_nBitmapId = 0;
};
