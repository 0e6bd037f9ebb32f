#pragma once

#include <QCheckBox>

class QGroupBox;

// A check box that heads a group frame: it takes the place of the frame's
// caption, on the frame's top edge 10 pixels in from its left end, and the
// controls inside the frame are enabled exactly while it is checked (they
// stay visible). A control inside keeps its own enabled state beneath that:
// it is usable when both it and the frame are enabled. Tab reaches the box
// right before the frame's controls, wherever it was made.
class CGroupCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    // Lays the box over frame, a sibling of it under frame's parent, and
    // blanks the frame's caption. The frame's contents follow the box from
    // now on.
    CGroupCheckBox(const QString& text, QGroupBox* frame);

    // Sets the state and enables or disables the frame's contents, whether
    // or not the state changed.
    void SetCheck(bool checked);

    QGroupBox* GetFrame() const { return m_pFrame; }

    // How far the box rises above the frame's top edge, which the frame's
    // surroundings keep free: half its height, so that the edge crosses
    // its middle.
    int GetRise() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceOnFrame();
    void EnableFrame(bool checked);
    // Moves the box in its window's tab order to just before the first
    // control of the frame.
    void TakeTabPlace();

    static constexpr int kIndent = 10;     // from the frame's left end
    static constexpr int kExtraWidth = 25; // beyond the text: the box and a gap

    QGroupBox* m_pFrame;
};
