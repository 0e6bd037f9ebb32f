// From the dialogs to the server: on a first start the window opens "New
// Account", where the account and a rule are made through the controls; the
// mailbox is listed in the window and a sender put on the black list from
// the message list; then zolvane-check, the real program, cleans the
// private Dovecot's mailbox with what was saved.

#include "filter/AddressLists.h"
#include "mail/Mailbox.h"
#include "tests/dovecot/PrivateDovecot.h"
#include "tests/ui/WindowFixture.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/AccountDlg.h"
#include "ui/DialogWiring.h"
#include "ui/NewAddressDlg.h"
#include "ui/PPageRules.h"
#include "ui/SortListCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>

namespace {

// One seeded message: SetUp writes its From and Subject into the message text verbatim.
struct Mail
{
    const char* from;
    const char* subject;
};

// 2 and 5 come from the sender put on the black list, 3 and 6 match the
// rule (its subject test ignores case); the others stay.
const Mail kMails[] = {
    {"Anna Berg <anna@work.example>", "Budget review"},
    {"Promo <deals@spam.example>", "Cheap watches"},
    {"Lucky <win@prizes.example>", "You are a lottery winner"},
    {"Bruno Costa <bruno@work.example>", "Lunch on Friday"},
    {"Promo <deals@spam.example>", "More watches"},
    {"Club <club@letters.example>", "Our LOTTERY club"},
    {"Carla Dahl <carla@home.example>", "Holiday plans"},
};

// Before each test, SetUp fills the private server's mailbox with one message per kMails entry, in
// kMails order. The test therefore starts with seven messages on the server.
class DialogDovecotTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here only returns from SetUp, and gtest then marks the test failed
        // without running the body.
        WindowFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_dovecot.LoadFromEnvironment(error)) << error;
        std::vector<std::string> messages;
        // The day starts at 1 and grows by one per mail, so each message gets its own Date: the
        // second mail (the first one from the black-listed sender) gets day 2 and the sixth gets
        // day 6, which are the dates the log lines in the test expect.
        int day = 1;
        for (const Mail& mail : kMails) {
            // The headers are separated by single newlines, and the empty line ends them before
            // the body "Hello.".
            messages.push_back(std::string("From: ") + mail.from +
                               "\nTo: office@example.com\nSubject: " + mail.subject + "\nDate: Tue, " +
                               std::to_string(day++) + " Nov 2026 09:30:00 +0100\n\nHello.\n");
        }
        ASSERT_TRUE(m_dovecot.Seed(messages, error)) << error;
    }

    // The account as a person types it, with the rule "Lottery".
    void FillAccount(CAccountDlg& dialog)
    {
        dialog.findChild<QLineEdit*>("titleEdit")->setText("Office");
        dialog.findChild<QLineEdit*>("serverEdit")->setText("127.0.0.1");
        // The server address and port come from the private server, so the saved account points at
        // it.
        dialog.findChild<QLineEdit*>("portEdit")->setText(QString::number(m_dovecot.Port()));
        dialog.findChild<QLineEdit*>("loginEdit")->setText(QString::fromStdString(m_dovecot.User()));
        dialog.findChild<QLineEdit*>("passwordEdit")->setText(QString::fromStdString(m_dovecot.Password()));
        // click() toggles a check box, so these turn the rules and the black list on only when
        // they start unchecked.
        dialog.findChild<QCheckBox*>("useRulesCheckBox")->click();
        dialog.findChild<QCheckBox*>("blackListCheckBox")->click();
        // The watcher must exist before addRuleButton is clicked, because the click opens the rule
        // sheet modally and does not return until the sheet is closed; the okButton click in the
        // action is what closes it.
        CWhenModal sheet(CWhenModal::For<CPPageRules>([](CPPageRules& rule) {
            rule.findChild<QLineEdit*>("titleEdit")->setText("Lottery");
            // Switching to tab 1 first shows the page with the subject test, as a person would
            // before ticking it.
            rule.findChild<QTabWidget*>("pagesTabWidget")->setCurrentIndex(1);
            rule.findChild<QCheckBox*>("subjectCheckBox")->click();
            rule.findChild<QLineEdit*>("subjectEdit")->setText("lottery");
            rule.findChild<QPushButton*>("okButton")->click();
        }));
        dialog.findChild<QPushButton*>("addRuleButton")->click();
        // Ran() is read after the click returns, and by then the sheet's own loop has ended.
        EXPECT_TRUE(sheet.Ran());
        dialog.findChild<QPushButton*>("okButton")->click();
    }

    // Returns the first row whose column 0 equals from exactly, or -1. With two mails from the
    // same sender, the earlier row wins; the caller's ASSERT_GE catches -1.
    int RowFrom(const QString& from)
    {
        auto* list = Find<CSortListCtrl>("messageList");
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->CellText(row, 0) == from)
                return row;
        }
        return -1;
    }

    // Reads the subjects straight from the server over a new connection, independent of the
    // window. When the connection fails, it returns one entry holding the error, so both the size
    // and the equality checks fail with the reason in view.
    std::vector<std::string> SubjectsOnServer()
    {
        CMailbox mailbox;
        mailbox.SetServer("127.0.0.1", m_dovecot.User(), m_dovecot.Password(), m_dovecot.Port(), nullptr, nullptr);
        if (!mailbox.Connect())
            return {"cannot connect: " + mailbox.GetError()};
        mailbox.FetchAllHeaders(-1);
        std::vector<std::string> subjects;
        for (const auto& header : mailbox.GetHeaders())
            subjects.push_back(header->m_strSubject);
        mailbox.Disconnect();
        return subjects;
    }

    // The server is shared by SetUp, FillAccount and SubjectsOnServer.
    CPrivateDovecot m_dovecot;
};

} // namespace

TEST_F(DialogDovecotTest, RuleAndBlackListEntryMadeInTheDialogsDeleteTheRightMessages)
{
    WriteSettings(0, 0, 3);
    // The watcher is armed before OpenWindow because the window opens New Account while starting,
    // and that dialog's modal loop would otherwise block the test.
    CWhenModal newAccount(CWhenModal::For<CAccountDlg>([this](CAccountDlg& dialog) { FillAccount(dialog); }));
    OpenWindow({QStringLiteral("zolvane")}, MakeDialogSeams());
    ASSERT_TRUE(WaitFor([&newAccount] { return newAccount.Ran(); }));
    ASSERT_NE(m_pWindow->CurrentAccount(), nullptr);

    // Listing is finished only when the session is no longer listing and the list shows 7 rows,
    // one per kMails entry. A failure prints the row count and the text of any message box.
    m_pWindow->OnConnect();
    auto* list = Find<CSortListCtrl>("messageList");
    ASSERT_TRUE(WaitFor([this, list] { return !m_pWindow->IsSessionListing() && list->RowCount() == 7; }))
        << list->RowCount() << " rows; " << BoxTexts().join('\n').toStdString();
    const int promo = RowFrom("Promo <deals@spam.example>");
    ASSERT_GE(promo, 0);
    // Selecting the first Promo row makes the black-list menu action act on that message.
    list->topLevelItem(promo)->setSelected(true);
    // The New Address dialog is accepted with whatever it proposes; it opens modally from the
    // trigger below, so the watcher must already be armed.
    CWhenModal address(CWhenModal::For<CNewAddressDlg>(
        [](CNewAddressDlg& dialog) { dialog.findChild<QPushButton*>("okButton")->click(); }));
    QMenu* menu = m_pWindow->CreateMessageMenu();
    menu->findChild<QAction*>("addToBlackListAction")->trigger();
    delete menu;
    ASSERT_TRUE(address.Ran());
    m_pWindow->OnConnect();
    CloseWindow();
    // The saved entry keeps the display name, is stored in lower case, and ends with CRLF.
    EXPECT_EQ(ReadBytes(GetListPath(kBlackList, 3)), "promo <deals@spam.example>\r\n");
    // Listing read headers only: nothing is deleted yet.
    ASSERT_EQ(SubjectsOnServer().size(), 7u);

    const std::string output = m_home + "/check.out";
    // Both output streams go to check.out, which is printed when the exit status is not zero.
    const std::string command = std::string(ZOLVANE_CHECK_PATH) + " --home " + m_home + " > " + output + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(output);
    // The survivors are kMails entries 1, 4 and 7, still in seeding order.
    EXPECT_EQ(SubjectsOnServer(), (std::vector<std::string>{"Budget review", "Lunch on Friday", "Holiday plans"}));
    const std::string log = ReadBytes(m_home + "/Logs/00000000.log");
    EXPECT_NE(log.find("SUBJECT: Cheap watches; \tTO: office@example.com; \tDATE: 11/02/2026 09:30 AM; \tSIZE: 0 kb; "
                       "\tRULE: Black Listed\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("SUBJECT: Our LOTTERY club; \tTO: office@example.com; \tDATE: 11/06/2026 09:30 AM; \tSIZE: 0 kb; "
                 "\tRULE: Lottery\r\n"),
        std::string::npos)
        << log;
    // Four deletions: two messages from the black-listed sender plus two rule matches.
    EXPECT_NE(log.find("Deleted 4 message(s)"), std::string::npos) << log;
}
