// The list editor, the plain-text editor and "New Email Address", on the
// list files of an account.

#include "filter/AddressLists.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/ListEditDlg.h"
#include "ui/ListTextDlg.h"
#include "ui/NewAddressDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <memory>

namespace {

// Every list path in these tests uses this account. The filter test expects it written as
// "00000005" in the file name.
constexpr std::uint32_t kAccountId = 5;

class ListEditorTest : public CDialogTest
{
protected:
    // The banned-address file of the test account, located by GetListPath.
    std::string BlackList() const { return GetListPath(kBlackList, kAccountId); }

    // Replaces any editor that is already open, so one test can open several kinds in turn. The
    // editor is shown so that checks with isVisible are meaningful.
    void Open(char kind = kBlackList)
    {
        m_editor = std::make_unique<CListEditDlg>(kind, kAccountId);
        m_editor->show();
    }

    QListWidget* List() { return Child<QListWidget>(*m_editor, "entriesList"); }
    QLineEdit* Entry() { return Child<QLineEdit>(*m_editor, "entryEdit"); }
    // Looks the button up by object name as a QAbstractButton, so the same helper clicks both the
    // push buttons and the tool buttons.
    void Press(const char* button) { Child<QAbstractButton>(*m_editor, button)->click(); }

    // Collects the list rows from top to bottom as plain strings, to compare against whole
    // expected lists.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> lines;
        for (int row = 0; row < List()->count(); ++row)
            lines.push_back(List()->item(row)->text().toStdString());
        return lines;
    }

    // Types into the entry box and presses Add, the same path a user takes.
    void Add(const QString& text)
    {
        Entry()->setText(text);
        Press("addButton");
    }

    // Sends Return to the entry box itself, so the test sees what Enter does there and not what
    // the dialog's default button does.
    void PressEnterInEntry()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Entry(), &press);
    }

    std::unique_ptr<CListEditDlg> m_editor;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(ListEditorTest, CaptionsAndFilesFollowTheKind)
{
    Open(kBlackList);
    EXPECT_EQ(m_editor->windowTitle(), "Banned Email addresses");
    Open(kWhiteList);
    EXPECT_EQ(m_editor->windowTitle(), "Allowed Email addresses");
    Open(kFilterList);
    EXPECT_EQ(m_editor->windowTitle(), "Filtered Keywords");
    Add("casino");
    Press("okButton");
    // The filter list is written under Data/ in the home folder, named after the account number in
    // eight digits with ".flt". Each entry ends with CR LF.
    EXPECT_EQ(ReadFile(m_home + "/Data/00000005.flt"), "casino\r\n");
    EXPECT_EQ(Entry()->maxLength(), 69);
    EXPECT_EQ(Child<QToolButton>(*m_editor, "removeButton")->toolTip(), "Remove an item");
    EXPECT_EQ(Child<QToolButton>(*m_editor, "editButton")->toolTip(), "Edit");
    EXPECT_EQ(Child<QToolButton>(*m_editor, "addButton")->toolTip(), "Add an item");
}

TEST_F(ListEditorTest, LoadsWithoutEmptyLinesAndWritesLoadedEntriesAsTheyWere)
{
    // The blank middle line is dropped on load. After removing row 1 ("ann"), OK writes only
    // "Bob", and its capital letter survives because it was loaded rather than added.
    WriteFile(BlackList(), "Bob\r\n\r\nann\r\n");
    Open();
    EXPECT_EQ(Shown(), (Lines{"Bob", "ann"}));
    List()->setCurrentRow(1);
    Press("removeButton");
    EXPECT_EQ(Shown(), (Lines{"Bob"}));
    Press("okButton");
    EXPECT_EQ(m_editor->result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(BlackList()), "Bob\r\n");
}

TEST_F(ListEditorTest, CarriageReturnsAnywhereInALineAreDropped)
{
    // A lone CR is removed rather than treated as a line break: "a\rb\r\r\n" gives "ab". The empty
    // line is dropped, and a bare LF or the end of the file also ends a line. On OK, every line is
    // written with CR LF.
    WriteFile(BlackList(), "a\rb\r\r\n\r\nc\nd");
    Open();
    EXPECT_EQ(Shown(), (Lines{"ab", "c", "d"}));
    Press("okButton");
    EXPECT_EQ(ReadFile(BlackList()), "ab\r\nc\r\nd\r\n");
}

TEST_F(ListEditorTest, AddTrimsLowerCasesAndPutsTheEntryOnTop)
{
    WriteFile(BlackList(), "zed\r\n");
    Open();
    // The entry is trimmed and lower-cased, then inserted at row 0, and the entry box is cleared.
    Add("  Spam Offer  ");
    EXPECT_EQ(Shown(), (Lines{"spam offer", "zed"}));
    EXPECT_EQ(Entry()->text(), "");
    // A duplicate is added again rather than refused. An entry of only blanks adds nothing.
    Add("Spam Offer");
    EXPECT_EQ(Shown(), (Lines{"spam offer", "spam offer", "zed"}));
    Add("   ");
    EXPECT_EQ(Shown().size(), 3u);
}

TEST_F(ListEditorTest, EnterInTheTextBoxAddsAndNeverPressesOk)
{
    Open();
    Entry()->setText("Deals@Spam.example");
    // Return adds the entry and leaves the dialog open. A second Return on the now empty box adds
    // nothing. Because OK is never pressed, the file is never created.
    PressEnterInEntry();
    EXPECT_EQ(Shown(), (Lines{"deals@spam.example"}));
    EXPECT_TRUE(m_editor->isVisible());
    PressEnterInEntry();
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_FALSE(std::filesystem::exists(BlackList()));
}

TEST_F(ListEditorTest, OkWritesTheEntriesSortedWithoutRegardToCase)
{
    WriteFile(BlackList(), "Mike\r\nalpha\r\n");
    Open();
    Add("zulu");
    Add("Bravo");
    Add("_under");
    Press("okButton");
    // The sort compares in lower case: "_under" comes first because '_' is 0x5F and 'a' is 0x61.
    // "Mike" keeps its capital and lands between "bravo" and "zulu".
    EXPECT_EQ(ReadFile(BlackList()), "_under\r\nalpha\r\nbravo\r\nMike\r\nzulu\r\n");
}

TEST_F(ListEditorTest, CancelWritesNothing)
{
    WriteFile(BlackList(), "bob\r\n");
    Open();
    Add("ann");
    // Cancel leaves the file untouched, even though an added entry is pending.
    Press("cancelButton");
    EXPECT_EQ(m_editor->result(), QDialog::Rejected);
    EXPECT_EQ(ReadFile(BlackList()), "bob\r\n");
}

TEST_F(ListEditorTest, MissingFileOpensEmptyAndOkCreatesIt)
{
    // With no file on disk the list opens empty, and OK then creates an empty file.
    Open();
    EXPECT_EQ(List()->count(), 0);
    Press("okButton");
    EXPECT_TRUE(std::filesystem::exists(BlackList()));
    EXPECT_EQ(ReadFile(BlackList()), "");
}

TEST_F(ListEditorTest, EditReadsTheFileAgainAfterThePlainTextEditorCloses)
{
    WriteFile(BlackList(), "bob\r\n");
    Open();
    Add("ann");
    Add("carl");
    // CWhenModal deals with the plain-text editor when it opens modally. Cancelling it also
    // discards the unsaved "ann" and "carl", because the list is reloaded from the file, which
    // holds only "bob".
    CWhenModal cancel(CWhenModal::For<CListTextDlg>([](CListTextDlg& editor) {
        EXPECT_EQ(editor.windowTitle(), "Banned Email addresses");
        editor.reject();
    }));
    Press("editButton");
    EXPECT_TRUE(cancel.Ran());
    EXPECT_EQ(Shown(), (Lines{"bob"}));

    // Text typed in the plain-text editor keeps its upper case, since it reaches the list through
    // the file and not through Add.
    CWhenModal type(CWhenModal::For<CListTextDlg>([](CListTextDlg& editor) {
        Child<QPlainTextEdit>(editor, "textEdit")->appendPlainText("NEW ONE");
        Child<QPushButton>(editor, "okButton")->click();
    }));
    Press("editButton");
    EXPECT_TRUE(type.Ran());
    EXPECT_EQ(Shown(), (Lines{"bob", "NEW ONE"}));
}

TEST_F(ListEditorTest, PlainTextEditorShowsOneEntryPerLineAndStoresWhatWasTyped)
{
    // The plain-text editor drops carriage returns just as the list does ("ann\rx" shows as
    // "annx") and keeps leading spaces. OK writes each line back with CR LF.
    WriteFile(BlackList(), "\x95 bob\r\r\nann\rx\r\n\xe2\x80\xa2"
                           "carl\r\n");
    CListTextDlg editor(BlackList(), "Banned Email addresses");
    auto* box = Child<QPlainTextEdit>(editor, "textEdit");
    EXPECT_EQ(box->toPlainText().toStdString(), " bob\nannx\ncarl\n");
    Child<QPushButton>(editor, "okButton")->click();
    EXPECT_EQ(ReadFile(BlackList()), " bob\r\nannx\r\ncarl\r\n");

    CListTextDlg again(BlackList(), "Banned Email addresses");
    auto* box2 = Child<QPlainTextEdit>(again, "textEdit");
    box2->selectAll();
    // Replacing the whole text stores it exactly as typed: no trimming, no lower-casing, and no
    // line break added after the last line.
    box2->insertPlainText("Mixed Case\n  padded  \nno break at the end");
    Child<QPushButton>(again, "okButton")->click();
    EXPECT_EQ(ReadFile(BlackList()), "Mixed Case\r\n  padded  \r\nno break at the end");
}

TEST_F(ListEditorTest, PlainTextEditorKeepsUtf8AndCancelWritesNothing)
{
    // The UTF-8 text must load unchanged. Cancel writes nothing, and OK on unchanged text writes
    // back the same bytes.
    const std::string text = "jos\xc3\xa9@example.com\r\n\xc4\x95x\r\n";
    WriteFile(BlackList(), text);
    CListTextDlg editor(BlackList(), "Banned Email addresses");
    EXPECT_EQ(Child<QPlainTextEdit>(editor, "textEdit")->toPlainText(),
              QString::fromUtf8("jos\xc3\xa9@example.com\n\xc4\x95x\n"));
    Child<QPlainTextEdit>(editor, "textEdit")->appendPlainText("more");
    Child<QPushButton>(editor, "cancelButton")->click();
    EXPECT_EQ(ReadFile(BlackList()), text);
    CListTextDlg unchanged(BlackList(), "Banned Email addresses");
    Child<QPushButton>(unchanged, "okButton")->click();
    EXPECT_EQ(ReadFile(BlackList()), text);
}

TEST_F(ListEditorTest, NewAddressAppendsTrimmedAndLowerCased)
{
    WriteFile(BlackList(), "bob\r\n");
    // The initial text is shown untrimmed. OK appends it trimmed and lower-cased after the
    // existing entries, neither sorted nor placed on top.
    CNewAddressDlg black("  Joe Smith ", kBlackList, kAccountId);
    EXPECT_EQ(black.windowTitle(), "Add New Black listed Email address");
    EXPECT_EQ(Child<QLineEdit>(black, "addressEdit")->text(), "  Joe Smith ");
    Child<QPushButton>(black, "okButton")->click();
    EXPECT_EQ(black.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(BlackList()), "bob\r\njoe smith\r\n");

    // The kind picks both the dialog title and the target file.
    CNewAddressDlg white("Ann <Ann@Home.example>", kWhiteList, kAccountId);
    EXPECT_EQ(white.windowTitle(), "Add New White listed Email address");
    Child<QPushButton>(white, "okButton")->click();
    EXPECT_EQ(ReadFile(GetListPath(kWhiteList, kAccountId)), "ann <ann@home.example>\r\n");
}

TEST_F(ListEditorTest, NewAddressWithABlankTextOrCancelLeavesTheFileAlone)
{
    // An address of only blanks still gives Accepted but creates no file.
    CNewAddressDlg blank("   ", kBlackList, kAccountId);
    Child<QPushButton>(blank, "okButton")->click();
    EXPECT_EQ(blank.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(BlackList()));

    CNewAddressDlg cancelled("joe", kBlackList, kAccountId);
    Child<QPushButton>(cancelled, "cancelButton")->click();
    EXPECT_FALSE(std::filesystem::exists(BlackList()));
    // Any kind but 'B' is the white list.
    CNewAddressDlg other("joe", kFilterList, kAccountId);
    EXPECT_EQ(other.windowTitle(), "Add New White listed Email address");
    Child<QPushButton>(other, "okButton")->click();
    EXPECT_EQ(ReadFile(GetListPath(kWhiteList, kAccountId)), "joe\r\n");
}
