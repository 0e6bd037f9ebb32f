// The group check box over its frame.

#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Fixture: a captioned frame holding two line edits, a third edit outside the frame, and a check
// box built on the frame with the caption "And  SIZE". The window is shown before any test runs,
// so geometry and visibility checks read real values.
class GroupCheckBoxTest : public CDialogTest
{
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        m_frame = new QGroupBox("Caption", &m_window);
        m_inside = new QLineEdit(m_frame);
        m_ownRule = new QLineEdit(m_frame);
        auto* layout = new QVBoxLayout(m_frame);
        layout->addWidget(m_inside);
        layout->addWidget(m_ownRule);
        m_outside = new QLineEdit(&m_window);
        auto* outer = new QVBoxLayout(&m_window);
        // The spacing pushes the frame down from the window's top edge, which leaves room for the
        // box to start above the frame's edge.
        outer->addSpacing(20);
        outer->addWidget(m_frame);
        outer->addWidget(m_outside);
        // The box is made last, with the frame as its given parent. The tests expect it to end up
        // a child of the window and to take over the frame's title.
        m_box = new CGroupCheckBox("And  SIZE", m_frame);
        m_window.show();
    }

    QWidget m_window;
    QGroupBox* m_frame = nullptr;
    QLineEdit* m_inside = nullptr;
    QLineEdit* m_ownRule = nullptr;
    QLineEdit* m_outside = nullptr;
    CGroupCheckBox* m_box = nullptr;
};

} // namespace

TEST_F(GroupCheckBoxTest, SitsOnTheFrameEdgeInPlaceOfItsCaption)
{
    // The box replaces the caption, so the frame's own title is expected to be empty.
    EXPECT_EQ(m_frame->title(), "");
    EXPECT_EQ(m_box->parentWidget(), &m_window);
    EXPECT_EQ(m_box->x(), m_frame->x() + 10);
    // The frame's top edge crosses the box.
    EXPECT_LT(m_box->y(), m_frame->y());
    EXPECT_GT(m_box->geometry().bottom(), m_frame->y());
    // The width must hold the caption text plus at least 25 more pixels.
    EXPECT_GE(m_box->width(), m_box->fontMetrics().horizontalAdvance("And  SIZE") + 25);
    EXPECT_TRUE(m_box->isVisible());

    // It follows the frame.
    m_window.resize(m_window.width() + 50, m_window.height() + 80);
    // Lets the pending layout and move events run, so the frame's new position is in place before
    // the box's position is compared with it.
    QApplication::processEvents();
    EXPECT_EQ(m_box->x(), m_frame->x() + 10);
}

TEST_F(GroupCheckBoxTest, EnablesTheFrameContentsExactlyWhileChecked)
{
    // A new box starts unchecked, so the edits inside the frame start disabled while the edit
    // outside it does not.
    EXPECT_FALSE(m_box->isChecked());
    EXPECT_FALSE(m_inside->isEnabled());
    EXPECT_TRUE(m_outside->isEnabled());

    m_box->click();
    EXPECT_TRUE(m_inside->isEnabled());
    EXPECT_TRUE(m_inside->isVisible());

    m_box->click();
    EXPECT_FALSE(m_inside->isEnabled());
    // Unchecking only disables the contents: they stay visible, and the box itself stays enabled.
    EXPECT_TRUE(m_inside->isVisible());
    EXPECT_TRUE(m_box->isEnabled());

    // SetCheck and Qt's own setChecked must both drive the contents, not only clicks.
    m_box->SetCheck(true);
    EXPECT_TRUE(m_inside->isEnabled());
    m_box->setChecked(false);
    EXPECT_FALSE(m_inside->isEnabled());
}

TEST_F(GroupCheckBoxTest, ControlInsideKeepsItsOwnState)
{
    // A control disabled on its own stays disabled when the box is checked. Enabling it while the
    // box is unchecked takes effect only once the box is checked again.
    m_ownRule->setEnabled(false);
    m_box->SetCheck(true);
    EXPECT_TRUE(m_inside->isEnabled());
    EXPECT_FALSE(m_ownRule->isEnabled());
    m_box->SetCheck(false);
    m_ownRule->setEnabled(true);
    EXPECT_FALSE(m_ownRule->isEnabled());
    m_box->SetCheck(true);
    EXPECT_TRUE(m_ownRule->isEnabled());
}
