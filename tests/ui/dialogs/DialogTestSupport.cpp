/*
 * Gives the dialog tests their support code. Each test gets a fresh temporary program folder with
 * Data and Logs, and TearDown removes it. BoxTexts and TakeMessage read back the message boxes
 * recorded in m_boxes. CWhenModal polls on a timer for the active modal dialog and hands it to an
 * action. TabOrder walks the focus with PressKey, and ExpectSwitchesBeforeTheirControls compares
 * that order with the controls in each group check box's frame.
 */
#include "tests/ui/dialogs/DialogTestSupport.h"

#include "storage/Folders.h"
#include "tests/support/FileFacts.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Polling uses 10 ms slices; waiting for a window to become active gives up after 5 s.
constexpr int kPollMs = 10;
constexpr int kActivationMs = 5000;

// Falls back to the class name when a widget has no object name.
QString NameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

} // namespace

void CDialogTest::SetUp()
{
    // mkdtemp replaces the XXXXXX in place, which is why the string's buffer is passed; a null
    // result stops SetUp.
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-dialogs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_home = pattern;
    std::filesystem::create_directories(m_home + "/Data");
    std::filesystem::create_directories(m_home + "/Logs");
    // The program folder is set only after Data and Logs exist.
    SetProgramFolder(m_home);
}

void CDialogTest::TearDown()
{
    // The modal check runs before the program folder is reset and the directory removed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a modal dialog was left open";
    SetProgramFolder("");
    std::filesystem::remove_all(m_home);
}

std::vector<std::string> CDialogTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : m_boxes)
        texts.push_back(box.m_strText.toStdString());
    return texts;
}

std::string CDialogTest::TakeMessage()
{
    std::string text;
    // More than one box is reported as a failure, but the last box's text is still returned.
    if (m_boxes.size() > 1)
        ADD_FAILURE() << m_boxes.size() << " message boxes, the last: " << m_boxes.back().m_strText.toStdString();
    if (!m_boxes.empty()) {
        EXPECT_EQ(m_boxes.back().m_buttons, QMessageBox::Ok);
        text = m_boxes.back().m_strText.toStdString();
    }
    // The list is cleared in every case, so the next call sees only boxes asked after this one.
    m_boxes.clear();
    return text;
}

std::string CDialogTest::ReadFile(const std::string& path)
{
    return CFileFacts::ReadBytes(path);
}

void CDialogTest::WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

CWhenModal::CWhenModal(std::function<bool(QWidget*)> action)
{
    m_timer.setInterval(kPollMs);
    // The timer fires inside whatever event loop is running, including a dialog's modal loop. The
    // timer stops before the action so a tick cannot re-enter while the action's clicks process
    // events. It restarts only when the action refuses the widget, so a later dialog of the right
    // type can still match. After a success it stays stopped, so the action runs once.
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        m_timer.stop();
        m_bRan = action(modal);
        if (!m_bRan)
            m_timer.start();
    });
    m_timer.start();
}

CWhenModal::~CWhenModal()
{
    m_timer.stop();
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no control has the focus";
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    // The release goes to whichever control has the focus after the press. When Tab has moved the
    // focus, the newly focused control gets the release, as it would from a real keyboard.
    QApplication::sendEvent(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : target, &release);
    QApplication::processEvents();
}

QStringList TabOrder(QWidget* first, int limit)
{
    QWidget* window = first->window();
    window->show();
    window->activateWindow();
    QElapsedTimer waited;
    waited.start();
    // Waits up to 5000 ms for activation, processing events in 10 ms slices.
    while (QApplication::activeWindow() != window && waited.elapsed() < kActivationMs)
        QApplication::processEvents(QEventLoop::AllEvents, kPollMs);
    EXPECT_EQ(QApplication::activeWindow(), window) << "the window did not become active";
    first->setFocus(Qt::TabFocusReason);
    QStringList order;
    // The walk ends when no control has the focus, when limit names are collected, or when the
    // focus returns to first (checked from the second step on).
    for (QWidget* focus = QApplication::focusWidget(); focus != nullptr && order.size() < limit;
         focus = QApplication::focusWidget()) {
        if (!order.isEmpty() && focus == first)
            break;
        order.append(NameOf(focus));
        PressKey(Qt::Key_Tab);
    }
    return order;
}

void ExpectSwitchesBeforeTheirControls(QWidget& window, const QStringList& order)
{
    for (const CGroupCheckBox* box : window.findChildren<CGroupCheckBox*>()) {
        if (!box->isVisible())
            continue;
        QStringList inside;
        // The frame's controls are its visible, enabled descendants that accept Tab focus.
        for (const QWidget* control : box->GetFrame()->findChildren<QWidget*>()) {
            if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) != 0)
                inside.append(NameOf(control));
        }
        const auto at = order.indexOf(NameOf(box));
        ASSERT_GE(at, 0) << NameOf(box).toStdString() << " is not reached by Tab";
        // Takes as many names after the box as the frame has controls, and sorts both lists so
        // their order within the frame does not matter. For a box at index 3 with 2 controls,
        // order[4] and order[5] are compared.
        QStringList following = order.mid(at + 1, inside.size());
        following.sort();
        inside.sort();
        EXPECT_EQ(following, inside) << NameOf(box).toStdString() << " does not come before its controls";
    }
}
