/*
 * Checks that CNoteAction::Interpret turns each kind of progress note into its exact status-bar
 * and log texts. A fixed time keeps the connect and disconnect lines stable. Absent text and empty
 * text count as different results. Only kinds 3 and 6 ask for accounts to be saved or controls to
 * be refreshed.
 */
#include "engine/NoteAction.h"

#include <gtest/gtest.h>

namespace {

// 15:07 on this day is printed as "03/04/2026 03:07 PM" in the connect and disconnect lines.
const CDateTime kNow = CDateTime::FromParts(2026, 3, 4, 15, 7);

struct NoteRow
{
    const char* name;
    CProgressNote note;
    // nullopt means the action must carry no text at all, which is not the same as an empty
    // string.
    std::optional<std::string> status;
    std::optional<std::string> log;
};
// Rows print as their names, so test names stay short and stable.
void PrintTo(const NoteRow& row, std::ostream* out)
{
    *out << row.name;
}

class NoteActionText : public ::testing::TestWithParam<NoteRow>
{
};

} // namespace

TEST_P(NoteActionText, GivesTheExactTexts)
{
    const NoteRow& row = GetParam();
    const CNoteAction action = CNoteAction::Interpret(row.note, kNow);
    EXPECT_EQ(action.m_strStatus, row.status);
    EXPECT_EQ(action.m_strLog, row.log);
    // None of the table's kinds asks for saving or refreshing; the separate test covers the ones
    // that do.
    EXPECT_FALSE(action.m_bSaveAccounts);
    EXPECT_FALSE(action.m_bRefreshControls);
}

// Kind 2 with counts 0, 0 reports an empty mailbox, and with 0, 1 reports a cancel. A session
// event with no title or an unknown value gives an empty log rather than none, and kinds 0 and 9
// give nothing. The lambda names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NoteActionText,
    ::testing::Values(
        NoteRow{"GetProgress", CProgressNote::Make(1, 3, 12), "Get 3 of 12 messages ", std::nullopt},
        NoteRow{"MailboxStats", CProgressNote::Make(2, 12, 340), "Mailbox has 12 messages using 340 KB",
                "Mailbox has 12 messages using 340 KB\n"},
        NoteRow{"EmptyMailbox", CProgressNote::Make(2, 0, 0), "No mails waiting for you on the POP3 server",
                "No mails waiting for you on the POP3 server\n"},
        NoteRow{"CancelledListing", CProgressNote::Make(2, 0, 1), "Cancelled!!", std::nullopt},
        NoteRow{"Connected", CProgressNote::Make(4, 1, 0, "Work"), std::nullopt,
                "\nConnected to 'Work' at 03/04/2026 03:07 PM \n"},
        NoteRow{"Disconnected", CProgressNote::Make(4, 2, 0, "Work"), std::nullopt,
                "Disconnected from 'Work' at 03/04/2026 03:07 PM\n"},
        NoteRow{"Cancelled", CProgressNote::Make(4, 3, 0, "Work"), std::nullopt,
                "Message check for 'Work' was cancelled \n"},
        NoteRow{"SessionWithoutTitle", CProgressNote::Make(4, 1, 0), std::nullopt, ""},
        NoteRow{"UnknownSessionEvent", CProgressNote::Make(4, 7, 0, "Work"), std::nullopt, ""},
        NoteRow{"Deleted", CProgressNote::Make(5, 9, 4), std::nullopt, "Deleted 4 message(s)\n"},
        NoteRow{"LogText", CProgressNote::Make(7, 1, 0, "Delelted:  FROM: a\n"), std::nullopt, "Delelted:  FROM: a\n"},
        NoteRow{"LogWithoutText", CProgressNote::Make(7, 1, 0), std::nullopt, std::nullopt},
        NoteRow{"CheckProgress", CProgressNote::Make(8, 2, 5), "Check 2 of 5 messages ", std::nullopt},
        NoteRow{"KindZero", CProgressNote::Make(0, 1, 1, "x"), std::nullopt, std::nullopt},
        NoteRow{"KindNine", CProgressNote::Make(9, 1, 1, "x"), std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoteAction, AccountUpdateAndStateChangeAskForRefreshes)
{
    // Kind 3 asks for the accounts to be saved and writes no log line. Kind 6 asks for a refresh
    // and passes its -1 on as the listed count.
    const CNoteAction saved = CNoteAction::Interpret(CProgressNote::Make(3, 4, 10), kNow);
    EXPECT_TRUE(saved.m_bSaveAccounts);
    EXPECT_FALSE(saved.m_strLog);
    const CNoteAction refreshed = CNoteAction::Interpret(CProgressNote::Make(6, 0, -1), kNow);
    EXPECT_TRUE(refreshed.m_bRefreshControls);
    EXPECT_EQ(refreshed.m_nListedCount, -1);
}
