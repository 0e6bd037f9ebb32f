/*
 * Lets the user try a regular expression against a typed phrase. OnTest passes the phrase to
 * RegexSearchViews in both view slots, with the expression exactly as typed, and shows the answer
 * in a message box. OK only closes the dialog, and nothing typed is kept.
 */
#include "ui/RegexTestDlg.h"

#include "filter/PatternMatch.h"
#include "ui/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kEditWidth = 320;

} // namespace

CRegexTestDlg::CRegexTestDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("regexTestDialog");
    setWindowTitle("Regular Expression Tester");

    m_pPhraseEdit = new QLineEdit(this);
    m_pPhraseEdit->setObjectName("phraseEdit");
    m_pPhraseEdit->setMinimumWidth(kEditWidth);
    m_pExpressionEdit = new QLineEdit(this);
    m_pExpressionEdit->setObjectName("expressionEdit");
    auto* phraseLabel = new QLabel("Phrase", this);
    phraseLabel->setBuddy(m_pPhraseEdit);
    auto* expressionLabel = new QLabel("Expression", this);
    expressionLabel->setBuddy(m_pExpressionEdit);

    auto* test = new QPushButton("Test", this);
    test->setObjectName("testButton");
    // Neither button is auto-default, so pressing Enter in an edit box presses neither Test nor
    // OK.
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, &CRegexTestDlg::OnTest);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(phraseLabel, 0, 0);
    layout->addWidget(m_pPhraseEdit, 0, 1);
    layout->addWidget(test, 0, 2);
    layout->addWidget(expressionLabel, 1, 0);
    layout->addWidget(m_pExpressionEdit, 1, 1);
    layout->addWidget(ok, 1, 2);
    // The grid fixes the dialog's size from its contents. The phrase box's minimum width sets the
    // width of the middle column.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CRegexTestDlg::OnTest()
{
    // The phrase is typed as a reader sees a text: it is both of its views,
    // so a dot stands for one character, as in the rules.
    const std::string phrase = m_pPhraseEdit->text().toStdString();
    const bool found = RegexSearchViews(phrase, phrase, m_pExpressionEdit->text().toStdString(), false);
    // A message box reports the answer, and the dialog stays open for another try.
    CMessageBox::Show(this, found ? "Regular Expression Found" : "Regular Expression NOT found");
}
