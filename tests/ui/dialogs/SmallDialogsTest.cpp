// The About dialog and the regular-expression tester.

#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/RegexTestDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class RegexTesterTest : public CDialogTest
{
protected:
    // The tester's answer for phrase and expression.
    std::string Answer(const char* phrase, const char* expression)
    {
        Child<QLineEdit>(m_dialog, "phraseEdit")->setText(phrase);
        Child<QLineEdit>(m_dialog, "expressionEdit")->setText(expression);
        Child<QPushButton>(m_dialog, "testButton")->click();
        if (m_boxes.size() == 1) {
            EXPECT_EQ(m_boxes[0].m_icon, QMessageBox::NoIcon);
        }
        return TakeMessage();
    }

    CRegexTestDlg m_dialog;
};

} // namespace

using AboutDialogTest = CDialogTest;

TEST_F(AboutDialogTest, ShowsNameAndVersionFromTheBuild)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Zolvane");
    EXPECT_EQ(Child<QLabel>(about, "productLabel")->text(), "Zolvane");
    EXPECT_FALSE(Child<QLabel>(about, "iconLabel")->pixmap().isNull());
    EXPECT_EQ(Child<QLabel>(about, "versionLabel")->text().toStdString(), std::string("Version : ") + ZOLVANE_VERSION);
    about.show();
    Child<QPushButton>(about, "okButton")->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(RegexTesterTest, IsCaseSensitiveAndTakesTheExpressionAsTyped)
{
    EXPECT_EQ(m_dialog.windowTitle(), "Regular Expression Tester");
    EXPECT_EQ(Child<QLineEdit>(m_dialog, "phraseEdit")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(m_dialog, "expressionEdit")->text(), "");
    EXPECT_EQ(Answer("free offer", "OFFER"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("free offer", "off[a-z]r"), "Regular Expression Found");
    EXPECT_EQ(Answer("free offer", "^free"), "Regular Expression Found");
    EXPECT_EQ(Answer("free offer", "f.ee o"), "Regular Expression Found");
}

// The phrase is read as the rules read a decoded text: a dot is one
// character, whatever its bytes; case still counts.
TEST_F(RegexTesterTest, ADotStandsForOneCharacterOfThePhrase)
{
    EXPECT_EQ(Answer("Ihre Rückerstattung", "R.ckerstattung"), "Regular Expression Found");
    EXPECT_EQ(Answer("Grüße", "^Gr..e$"), "Regular Expression Found");
    EXPECT_EQ(Answer("发票", "^.$"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("发票", "^..$"), "Regular Expression Found");
    EXPECT_EQ(Answer("GRÜSSE", "grüsse"), "Regular Expression NOT found");
}

// Comment groups after a possessive repeat once left Boost compiling for
// ever on the window's thread: the answer now comes at once, the one the
// expression gives without its comments.
TEST_F(RegexTesterTest, CommentAfterPossessiveRepeatAnswersAtOnce)
{
    EXPECT_EQ(Answer("xaab", "a*+(?#x)b"), "Regular Expression Found");
    EXPECT_EQ(Answer("xaab", "a++(?#x)b"), "Regular Expression Found");
    EXPECT_EQ(Answer("xaab", "a{2}+(?#x)b"), "Regular Expression Found");
    EXPECT_EQ(Answer("xaab", "a{3}+(?#x)b"), "Regular Expression NOT found");
    // Boost's own error stays one.
    EXPECT_EQ(Answer("xaab", "a*+(?#x)*"), "Regular Expression NOT found");
}

// Boost searches some expressions for ever ((*SKIP) with, or (*ACCEPT)
// inside, a look-around, an atomic group or a possessive repeat), which once
// froze the window: they do not compile, so the answer is "NOT found" at
// once, for a phrase of plain letters and for one with other characters;
// other verbs keep their answers.
TEST_F(RegexTesterTest, ExpressionsSearchedForEverAreNotFoundAtOnce)
{
    EXPECT_EQ(Answer("abx", "(?!(*SKIP))x"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("aab", "(*SKIP)(?!a)"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("ab", "(?<!(*SKIP))"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("ab", "(?>(*ACCEPT))+"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("ab", "(?:(?(?!(*ACCEPT))a))+"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("Grüße", "(?<!(*SKIP))"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("xab", "a(*SKIP)b"), "Regular Expression Found");
    // A group that calls itself before reading a character took seconds.
    EXPECT_EQ(Answer("ab", " ?(*ACCEPT)?(?0)?(SSSSSSSSSSSSSSSS70)"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("ab", "\\D?(?R)*?R"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("x(a(b)c", "\\((?:[^()]|(?R))*\\)"), "Regular Expression Found");
}

// The phrase's characters are searched with the expression as ICU reads
// it, which in extended mode ends a "#" comment at U+2028 and skips a
// no-break space: what only that reading sees can no longer compile or
// search for ever.
TEST_F(RegexTesterTest, WhatOnlyTheCharactersReadingSeesAnswersAtOnce)
{
    EXPECT_EQ(Answer("abx", "(?x)\xC3\xA9#\xE2\x80\xA8|(?!(*SKIP))x"), "Regular Expression NOT found");
    EXPECT_EQ(Answer("\xC3\xA9", "(?x)zz#\xE2\x80\xA8"
                                 "a*+\xC2\xA0(?#x)b"),
              "Regular Expression NOT found");
}

TEST_F(RegexTesterTest, EmptyOrBrokenExpressionIsNotFound)
{
    EXPECT_EQ(Answer("free offer", "("), "Regular Expression NOT found");
    EXPECT_EQ(Answer("free offer", ""), "Regular Expression NOT found");
    // The dialog stays open for further tests; OK closes it.
    m_dialog.show();
    EXPECT_TRUE(m_dialog.isVisible());
    Child<QPushButton>(m_dialog, "okButton")->click();
    EXPECT_FALSE(m_dialog.isVisible());
}
