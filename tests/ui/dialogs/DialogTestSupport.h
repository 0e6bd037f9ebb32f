#pragma once

// What the dialog tests share: a private program folder, the answering of
// modal dialogs that a command opens, and finding controls by name.

#include "tests/ui/MessageBoxAnswers.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable lists of names in test failures.
inline void PrintTo(const QStringList& names, std::ostream* out)
{
    *out << '{' << names.join(QStringLiteral(", ")).toStdString() << '}';
}

// Each test gets its own program folder with Data/ and Logs/. Message
// boxes are not shown: each is recorded and answered with the next queued
// answer, or as closing it would be when none is queued (CMessageBoxAnswers).
class CDialogTest : public ::testing::Test, protected CMessageBoxAnswers
{
protected:
    void SetUp() override;
    void TearDown() override;

    void QueueAnswer(QMessageBox::StandardButton answer) { m_answers.push_back(answer); }
    // The texts of the boxes asked so far, in order.
    std::vector<std::string> BoxTexts() const;
    // The text of the only box asked since the last call ("" for none; a
    // failure for more than one), which must have had an OK button only.
    std::string TakeMessage();

    // The whole content of a file ("" when it is missing).
    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& bytes);

    std::string m_home;
};

// Acts on the next modal dialog of type Dialog as soon as it is shown, from
// inside its own event loop; the action must close it. Stops looking when
// it goes out of scope.
class CWhenModal
{
public:
    template <class Dialog>
    static std::function<bool(QWidget*)> For(std::function<void(Dialog&)> action)
    {
        return [action](QWidget* widget) {
            auto* dialog = qobject_cast<Dialog*>(widget);
            if (dialog == nullptr)
                return false;
            action(*dialog);
            return true;
        };
    }

    explicit CWhenModal(std::function<bool(QWidget*)> action);
    ~CWhenModal();
    CWhenModal(const CWhenModal&) = delete;
    CWhenModal& operator=(const CWhenModal&) = delete;

    bool Ran() const { return m_bRan; }

private:
    QTimer m_timer;
    bool m_bRan = false;
};

// The controls that Tab visits, by object name (class name for those
// without), from first (included) until Tab comes back to it; at most limit
// of them. The keys go to the focused control as a user presses them.
QStringList TabOrder(QWidget* first, int limit = 60);
// Sends key (pressed and released) to the control with the focus.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Every group check box of window comes straight before the controls of
// its frame in order, which must list them all.
void ExpectSwitchesBeforeTheirControls(QWidget& window, const QStringList& order);

// The child of parent with that object name and type; a test failure when
// there is none.
template <class Widget>
Widget* Child(const QObject& parent, const char* name)
{
    auto* child = parent.findChild<Widget*>(name);
    if (child == nullptr)
        ADD_FAILURE() << "no " << name << " in " << parent.objectName().toStdString();
    return child;
}
