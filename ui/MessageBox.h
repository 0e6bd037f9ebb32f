#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through here, so that tests can
// answer it in advance instead of a person. Boxes carry the caption
// "Zolvane", as the platform's message boxes of the program did.
class CMessageBox
{
public:
    // What a box asks: its text, its buttons, its icon and its default.
    struct Request
    {
        QString m_strText;
        QMessageBox::StandardButtons m_buttons;
        QMessageBox::Icon m_icon = QMessageBox::NoIcon;
        QMessageBox::StandardButton m_defaultButton = QMessageBox::NoButton;
    };
    // Answers a box in place of the user.
    using Handler = std::function<QMessageBox::StandardButton(const Request&)>;

    static constexpr const char* kCaption = "Zolvane";

    // A box with an OK button; returns once it is closed.
    static void Show(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon);
    // A question with Yes and No, No being the default; true for Yes.
    static bool AskYesNo(QWidget* parent, const QString& text);
    // A question with Yes, No and Cancel; the button chosen (Cancel when the
    // box was closed otherwise).
    static QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text);

    // From now on boxes are answered by handler and not shown; an empty
    // handler shows them again.
    static void SetHandler(Handler handler);
    // For a program that is to end: the box on screen closes, and every
    // later box is answered at once as closing it would be (Show returns,
    // AskYesNo says No, AskYesNoCancel says Cancel), so that none holds
    // the program up.
    static void CloseAll();

private:
    static QMessageBox::StandardButton Ask(QWidget* parent, const Request& request);
};
