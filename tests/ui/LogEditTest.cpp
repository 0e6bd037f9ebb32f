/*
 * Tests the log pane of the main window and the log file behind it. The window opens with no
 * accounts. AppendLog writes to the file with CR LF line ends while the pane shows plain line
 * breaks, and the pane's View, Select All and Clear commands act on that file. Clear asks, through
 * the fixture's queued answers and save path, whether to keep a copy, then removes the file and
 * empties the pane unless the copy fails.
 */
#include "storage/Folders.h"
#include "storage/LogFile.h"
#include "tests/ui/WindowFixture.h"
#include "ui/LogEdit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QToolButton>

#include <filesystem>

namespace {

class LogEditTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CAccountList none;
        WriteAccounts(none);
        OpenWindow();
        // No box appears at start-up, so in the Clear tests m_boxes holds only the boxes Clear
        // shows.
        ASSERT_TRUE(m_boxes.empty());
        m_pPane = Find<CLogEdit>("logEdit");
    }

    // Both helpers read the file on disk rather than the pane.
    std::string LogBytes() { return ReadBytes(GetLogPath()); }
    bool LogExists() { return std::filesystem::exists(GetLogPath()); }

    CLogEdit* m_pPane = nullptr;
};

TEST_F(LogEditTest, ATextIsStoredWithCrLfAndShownOnItsLines)
{
    // "a\nb" has no final newline, giving "a\r\nb" in the file and two blocks in the pane. The
    // next append continues that last line, so the result reads "bc".
    m_pWindow->AppendLog("a\nb");
    EXPECT_EQ(LogBytes(), "a\r\nb");
    EXPECT_EQ(m_pPane->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(m_pPane->document()->blockCount(), 2);
    m_pWindow->AppendLog("c\n");
    EXPECT_EQ(LogBytes(), "a\r\nbc\r\n");
    EXPECT_EQ(m_pPane->toPlainText(), QStringLiteral("a\nbc\n"));
    EXPECT_TRUE(m_pPane->isReadOnly());
}

TEST_F(LogEditTest, WithoutALogFolderThePaneStillShowsTheText)
{
    // With the folder gone the write cannot happen, but the text still reaches the pane.
    std::filesystem::remove_all(GetLogFolder());
    m_pWindow->AppendLog("kept\n");
    EXPECT_EQ(m_pPane->toPlainText(), QStringLiteral("kept\n"));
    EXPECT_FALSE(LogExists());
}

TEST_F(LogEditTest, ViewOpensAnExistingLogOnly)
{
    std::filesystem::remove(GetLogPath());
    // With no file, View opens nothing.
    Find<QToolButton>("viewLogButton")->click();
    EXPECT_TRUE(m_opened.empty());
    m_pWindow->AppendLog("x\n");
    Find<QToolButton>("viewLogButton")->click();
    Find<QAction>("viewLogsAction")->trigger();
    // After one append, the button, the menu action and OnView each open the log, giving three
    // URLs in all.
    m_pPane->OnView();
    ASSERT_EQ(m_opened.size(), 3U);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(GetLogPath())));
}

TEST_F(LogEditTest, TheLogPanesMenuHasViewSelectAllAndClear)
{
    QMenu* menu = m_pPane->CreateLogMenu(m_pWindow.get());
    const QList<QAction*> actions = menu->actions();
    // The menu has four entries, because the separator counts as an action.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("View"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Select All"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Clear"));
    EXPECT_EQ(m_pPane->ContextMenuId(), CLogEdit::kLogMenu);
    m_pWindow->AppendLog("one\ntwo\n");
    actions[1]->trigger();
    // Select All covers "one", a block break, "two" and another block break. selectedText shows
    // each break as one character, so 3 + 1 + 3 + 1 = 8.
    EXPECT_EQ(m_pPane->textCursor().selectedText().size(), 8);
}

TEST_F(LogEditTest, ARightClickShowsTheLogPanesMenu)
{
    m_pWindow->show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), m_pPane->mapToGlobal(QPoint(5, 5)));
    // The event goes to the viewport, where the edit receives mouse events. The popup is
    // identified by its object name.
    QApplication::sendEvent(m_pPane->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("logMenu"));
    menu->close();
}

TEST_F(LogEditTest, ClearCancelledChangesNothing)
{
    m_pWindow->AppendLog("keep\n");
    m_answers.push_back(QMessageBox::Cancel);
    m_pPane->OnClear();
    ASSERT_EQ(m_boxes.size(), 1U);
    EXPECT_EQ(m_boxes[0].m_strText, QStringLiteral("Would you like to save the log file?"));
    // A Yes/No/Cancel question box, and Cancel leaves both the file and the pane as they were.
    EXPECT_EQ(m_boxes[0].m_buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(m_boxes[0].m_icon, QMessageBox::Question);
    EXPECT_TRUE(LogExists());
    EXPECT_EQ(m_pPane->toPlainText(), QStringLiteral("keep\n"));
}

TEST_F(LogEditTest, ClearWithoutSavingDeletesTheLogAndEmptiesThePane)
{
    m_pWindow->AppendLog("gone\n");
    m_answers.push_back(QMessageBox::No);
    m_pPane->OnClear();
    // No skips the save dialog altogether.
    EXPECT_EQ(m_nSaveDialogs, 0);
    EXPECT_FALSE(LogExists());
    EXPECT_EQ(m_pPane->toPlainText(), QString());
}

TEST_F(LogEditTest, ClearSavingToANameWithoutExtensionAddsLog)
{
    m_pWindow->AppendLog("saved\n");
    m_answers.push_back(QMessageBox::Yes);
    // A name without an extension, so the copy is written as copy.log.
    m_strSavePath = QString::fromStdString(m_home + "/copy");
    m_pPane->OnClear();
    EXPECT_EQ(m_nSaveDialogs, 1);
    EXPECT_EQ(ReadBytes(m_home + "/copy.log"), "saved\r\n");
    EXPECT_FALSE(LogExists());
    EXPECT_EQ(m_pPane->toPlainText(), QString());
}

TEST_F(LogEditTest, ClearWithTheSaveDialogCancelledStillDeletesTheLog)
{
    m_pWindow->AppendLog("x\n");
    m_answers.push_back(QMessageBox::Yes);
    // An empty path means the save dialog was cancelled, yet the log is deleted all the same.
    m_strSavePath.clear();
    m_pPane->OnClear();
    EXPECT_EQ(m_nSaveDialogs, 1);
    EXPECT_FALSE(LogExists());
}

TEST_F(LogEditTest, AFailedCopyKeepsTheLogAndSaysWhy)
{
    m_pWindow->AppendLog("precious\n");
    m_answers.push_back(QMessageBox::Yes);
    // The folder does not exist, so the copy fails. The second box gives the reason, and the log
    // and the pane are left untouched.
    m_strSavePath = QString::fromStdString(m_home + "/no/such/folder/copy.log");
    m_pPane->OnClear();
    ASSERT_EQ(m_boxes.size(), 2U);
    EXPECT_TRUE(m_boxes[1].m_strText.startsWith(QStringLiteral("The log file could not be saved as ")));
    EXPECT_EQ(LogBytes(), "precious\r\n");
    EXPECT_EQ(m_pPane->toPlainText(), QStringLiteral("precious\n"));
}

TEST_F(LogEditTest, AnOverLargeLogIsSetAsideAtStartUp)
{
    CloseWindow();
    WriteBytes(GetLogPath(), std::string(52224, 'x'));
    OpenWindow();
    EXPECT_EQ(LogBytes(), "");
    int rotated = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GetLogFolder()))
        rotated += entry.path().filename().string().rfind("00000000_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(rotated, 1);
    CloseWindow();
    WriteBytes(GetLogPath(), std::string(52223, 'x'));
    OpenWindow();
    EXPECT_EQ(LogBytes().size(), 52223U);
}

} // namespace
