/*
 * Checks how the main window reacts to progress notes. A table of NoteRow cases sends one note
 * each, then compares the status label, the log pane and the log file on disk. Separate tests
 * cover session lines with timestamps, account updates saved to disk, button states after a state
 * change, notes sent or posted from another thread, and a box raised from a worker. Every test
 * starts from one stored account titled Work and an open window.
 */
#include "storage/Folders.h"
#include "storage/LogFile.h"
#include "tests/ui/WindowFixture.h"
#include "ui/LogEdit.h"
#include "ui/widgets/BitmapButton.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

#include <atomic>
#include <thread>

namespace {

// What one note does to the status pane and the log (pane and file).
struct NoteRow
{
    // Case name: gtest prints it through operator<< and uses it as the test's suffix, so it must
    // be unique and a valid identifier.
    const char* name;
    CProgressNote note;
    const char* status; // null: the pane keeps "Ready"
    const char* log;    // null: nothing logged
};

std::ostream& operator<<(std::ostream& out, const NoteRow& row)
{
    return out << row.name;
}

class NoteHandlingTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Written before OpenWindow so the window loads it; the title Work is what the session
        // lines and account label below expect.
        CAccountList accounts;
        accounts.push_back(MakeAccount(3, "Work"));
        WriteAccounts(accounts);
        OpenWindow();
    }

    QString Status() { return Find<QLabel>("statusLabel")->text(); }
    QString Pane() { return Find<CLogEdit>("logEdit")->toPlainText(); }
    // Read as raw bytes, so the file's CR LF line ends are compared as stored.
    std::string LogFile() { return ReadBytes(GetLogPath()); }
};

class NoteTextTest : public NoteHandlingTest, public ::testing::WithParamInterface<NoteRow>
{
};

TEST_P(NoteTextTest, ShowsAndLogsTheSharedText)
{
    const NoteRow& row = GetParam();
    m_pWindow->SendNote(row.note);
    EXPECT_EQ(Status(), QString::fromLatin1(row.status != nullptr ? row.status : "Ready"));
    const std::string logged = row.log != nullptr ? row.log : "";
    EXPECT_EQ(Pane(), QString::fromStdString(logged));
    // The file holds each line break as CR LF while the pane shows a bare LF, so the expected file
    // text is the pane text with a CR before every LF.
    std::string stored = logged;
    // After an insert at position at, that LF sits at at + 1, so the search resumes at at + 2:
    // "a\nb\n" becomes "a\r\nb\n", then, searching from 3, "a\r\nb\r\n".
    for (std::size_t at = stored.find('\n'); at != std::string::npos; at = stored.find('\n', at + 2))
        stored.insert(at, "\r");
    EXPECT_EQ(LogFile(), stored);
}

// Each case is named after its row's name. A mailbox total of 0 and 0 gives the no-mail text. A
// total of 0 and 1 reads as cancelled and logs nothing. A log-text note without text logs nothing.
// Kinds 0 and 9 change neither status nor log.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NoteTextTest,
    ::testing::Values(
        NoteRow{"HeaderProgress", CProgressNote::Make(PN_GET_PROGRESS, 3, 10), "Get 3 of 10 messages ", nullptr},
        NoteRow{"MailboxTotals", CProgressNote::Make(PN_MAILBOX_STATS, 5, 40), "Mailbox has 5 messages using 40 KB",
                "Mailbox has 5 messages using 40 KB\n"},
        NoteRow{"EmptyMailbox", CProgressNote::Make(PN_MAILBOX_STATS, 0, 0),
                "No mails waiting for you on the POP3 server", "No mails waiting for you on the POP3 server\n"},
        NoteRow{"CancelledListing", CProgressNote::Make(PN_MAILBOX_STATS, 0, 1), "Cancelled!!", nullptr},
        NoteRow{"Cancelled", CProgressNote::Make(PN_SESSION_EVENT, 3, 0, std::string("Work")), nullptr,
                "Message check for 'Work' was cancelled \n"},
        NoteRow{"Deleted", CProgressNote::Make(PN_DELETED, 0, 4), nullptr, "Deleted 4 message(s)\n"},
        NoteRow{"DeletionLine", CProgressNote::Make(PN_LOG_TEXT, 1, 0, std::string("Delelted:  FROM: a\n")), nullptr,
                "Delelted:  FROM: a\n"},
        NoteRow{"NoDeletionLine", CProgressNote::Make(PN_LOG_TEXT, 1, 0), nullptr, nullptr},
        NoteRow{"JudgeProgress", CProgressNote::Make(PN_CHECK_PROGRESS, 2, 9), "Check 2 of 9 messages ", nullptr},
        NoteRow{"KindZero", CProgressNote::Make(0, 1, 1, std::string("x")), nullptr, nullptr},
        NoteRow{"KindNine", CProgressNote::Make(9, 1, 1, std::string("x")), nullptr, nullptr}),
    [](const ::testing::TestParamInfo<NoteRow>& info) { return std::string(info.param.name); });

TEST_F(NoteHandlingTest, SessionLinesCarryTitleAndTime)
{
    m_pWindow->SendNote(CProgressNote::Make(PN_SESSION_EVENT, 1, 0, std::string("Work")));
    m_pWindow->SendNote(CProgressNote::Make(PN_SESSION_EVENT, 2, 0, std::string("Work")));
    // The whole pane must match: a leading blank line, the Connected line ending in a space, then
    // the Disconnected line. Date and time come from the clock, so they are matched by pattern in
    // 12-hour form.
    const QRegularExpression lines(
        QStringLiteral("^\\nConnected to 'Work' at \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d [AP]M \\n"
                       "Disconnected from 'Work' at \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d [AP]M\\n$"));
    EXPECT_TRUE(lines.match(Pane()).hasMatch()) << Pane().toStdString();
    // In the file the leading break is stored as CR LF; 16 bytes are those two plus the 14
    // characters of "Connected to '".
    EXPECT_EQ(LogFile().substr(0, 16), "\r\nConnected to '");
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
}

TEST_F(NoteHandlingTest, AccountUpdatedSavesTheAccountsAndShowsThem)
{
    CAccount* account = m_pWindow->CurrentAccount();
    ASSERT_NE(account, nullptr);
    account->m_nMessageCount = 12;
    account->m_nMailboxSizeKB = 345;
    account->SetLastConnected(CDateTime::FromParts(2024, 3, 5, 14, 7));
    // The account was changed in memory first. The note makes the window show it and save it,
    // which the labels and the accounts read back from disk confirm. The time 14:07 shows as 02:07
    // PM.
    m_pWindow->SendNote(CProgressNote::Make(PN_ACCOUNT_UPDATED, 12, 345));
    EXPECT_EQ(Find<QLabel>("messageCountLabel")->text(), QStringLiteral("12"));
    EXPECT_EQ(Find<QLabel>("mailboxSizeLabel")->text(), QStringLiteral("345 KB"));
    EXPECT_EQ(Find<QLabel>("lastConnectedLabel")->text(), QStringLiteral("03/05/2024 02:07 PM"));
    EXPECT_EQ(Find<QLabel>("accountInfoLabel")->text(), QStringLiteral("127.0.0.1 [Work]"));
    const CAccountList saved = ReadAccounts();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0]->m_nMessageCount, 12U);
    EXPECT_EQ(saved[0]->m_nMailboxSizeKB, 345U);
}

TEST_F(NoteHandlingTest, StateChangesRefreshTheControls)
{
    auto* cancel = Find<QToolButton>("cancelCheckButton");
    EXPECT_FALSE(cancel->isEnabled());
    // With the cancellation armed, the state-change note makes the window refresh its buttons, and
    // cancel comes on.
    m_pWindow->Scheduler().Cancellation().Arm();
    m_pWindow->SendNote(CProgressNote::Make(PN_STATE_CHANGED, 0, -1));
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("checkAccountButton")->isEnabled());
    // Without a connected session the message buttons stay off.
    EXPECT_FALSE(Find<QToolButton>("selectAllButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("deleteSelectedButton")->isEnabled());
    m_pWindow->Scheduler().Cancellation().Request();
    m_pWindow->SendNote(CProgressNote::Make(PN_STATE_CHANGED, 0, 1));
    EXPECT_FALSE(cancel->isEnabled());
}

TEST_F(NoteHandlingTest, ANoteSentFromAnotherThreadIsHandledBeforeTheSenderGoesOn)
{
    // Set only after SendNote returns on the worker. The status is read right after the join, so
    // the note must already be handled when the sender goes on.
    std::atomic<bool> returned{false};
    std::thread worker([this, &returned] {
        m_pWindow->SendNote(CProgressNote::Make(PN_CHECK_PROGRESS, 1, 2));
        returned = true;
    });
    ASSERT_TRUE(WaitFor([&returned] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(Status(), QStringLiteral("Check 1 of 2 messages "));
}

TEST_F(NoteHandlingTest, APostedNoteIsHandledWithTheValuesItHadWhenPosted)
{
    std::thread worker([this] {
        CProgressNote note = CProgressNote::Make(PN_GET_PROGRESS, 1, 5);
        m_pWindow->PostNote(note);
        // Changed after posting; the status must still read 1 of 5, so the posted note keeps the
        // values it had.
        note.m_nValue = 4;
    });
    worker.join();
    // Right after the join the posted note is still waiting and the status still reads Ready; the
    // next line waits for it to change.
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    ASSERT_TRUE(WaitFor([this] { return Status() != QStringLiteral("Ready"); }));
    EXPECT_EQ(Status(), QStringLiteral("Get 1 of 5 messages "));
}

TEST_F(NoteHandlingTest, AMessageFromTheWorkerWaitsForItsAnswer)
{
    std::atomic<bool> returned{false};
    std::thread worker([this, &returned] {
        m_pWindow->ShowMessage("-ERR mailbox locked");
        returned = true;
    });
    ASSERT_TRUE(WaitFor([&returned] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("-ERR mailbox locked")});
}

TEST_F(NoteHandlingTest, TheStatusBarStartsReadyWithASparePane)
{
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    EXPECT_EQ(Find<QLabel>("sparePaneLabel")->text(), QStringLiteral(" "));
    EXPECT_EQ(Find<QLabel>("sparePaneLabel")->width(), 50);
}

} // namespace
