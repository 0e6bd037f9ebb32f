// The message list, Message Details and the commands that propose texts
// on mail whose headers and bodies are encoded: what is shown and proposed
// is the text a reader sees, and Group Select reads both views as the
// checks do.

#include "filter/AddressLists.h"
#include "storage/MessageRule.h"
#include "tests/ui/Pop3Scripts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/MessageDetailsDlg.h"
#include "ui/NewAddressDlg.h"
#include "ui/SortListCtrl.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <optional>

namespace {

using Script = CScriptedPop3Server::Script;

// The raw fields, as the server sends them.
const std::string kRawRene = "=?ISO-8859-1?Q?Ren=E9_Faure?= <rene@amis.example>";
const std::string kRawGb2312Subject = "\xD3\xC5\xBB\xDD\xCD\xA8\xD6\xAA"; // 优惠通知
const std::string kRawMueller = "=?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <j.mueller@versand.example>";
const std::string kRawGewinnspiel = "=?ISO-8859-1?Q?Gro=DFes_Gewinnspiel_f=FCr_Sie?=";

// <html><head><style>p { color: red; }</style></head><body><p>Cheap
// <b>VIAGRA</b> &amp; more</p></body></html>, in base64.
const std::string kHtmlBase64 = "PGh0bWw+PGhlYWQ+PHN0eWxlPnAgeyBjb2xvcjogcmVkOyB9PC9zdHlsZT48L2hlYWQ+PGJvZHk+PHA+\r\n"
                                "Q2hlYXAgPGI+VklBR1JBPC9iPiAmYW1wOyBtb3JlPC9wPjwvYm9keT48L2h0bWw+\r\n";

// One message of the scripted mailbox: the header block sent back for TOP n 0, and the size the
// server reports for it.
struct EncodedMessage
{
    std::string header; // as TOP n 0 gives it, its last line's CR LF included
    std::uint32_t size;
};

// 1 plain; 2 a Q-encoded Latin-1 sender and a raw GB2312 subject whose
// charset the header declares; 3 a B-encoded sender, a Q-encoded subject
// and an HTML body in base64.
const std::vector<EncodedMessage> kMessages = {
    {"From: Ann <ann@example.com>\r\nTo: joe@example.com\r\nSubject: First\r\n"
     "Date: Tue, 15 Nov 1994 08:12:31 -0500\r\n",
     900},
    {"From: " + kRawRene + "\r\nTo: joe@example.com\r\nSubject: " + kRawGb2312Subject +
         "\r\nDate: Wed, 16 Nov 1994 21:05:00 +0100\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=GB2312\r\nContent-Transfer-Encoding: 8bit\r\n",
     700},
    {"From: " + kRawMueller + "\r\nTo: =?UTF-8?Q?B=C3=BCro?= <joe@example.com>\r\nSubject: " + kRawGewinnspiel +
         "\r\nDate: Thu, 17 Nov 1994 10:00:00 GMT\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n",
     800},
};

// Connect and the listing, with the headers of kMessages.
Script EncodedSession()
{
    // Only the size of each TestMessage is set here, because the headers go out through the TOP
    // replies below.
    std::vector<TestMessage> sizes;
    for (const auto& message : kMessages)
        sizes.push_back({"", "", "", message.size});
    Script script;
    LogIn(script, sizes);
    // STAT reports 3 messages and their total size, and LIST numbers the messages from 1 in
    // kMessages order, which is the order the TOP steps follow.
    script.Expect("STAT\r\n").Send("+OK 3 2400\r\n").Expect("LIST\r\n").Send("+OK\r\n1 900\r\n2 700\r\n3 800\r\n.\r\n");
    // Each TOP reply is the header (its last CR LF already included), one empty line that closes
    // the header, and the terminating dot line.
    for (std::size_t i = 0; i < kMessages.size(); ++i)
        script.Expect("TOP " + std::to_string(i + 1) + " 0\r\n").Send("+OK\r\n" + kMessages[i].header + "\r\n.\r\n");
    return script;
}

// Opens the main window on a single account, Work, served by the scripted server. The rule dialog
// and the New Address dialog are not shown; the fixture records what they are handed instead.
class DecodedMessagesTest : public WindowFixture
{
protected:
    void Open(Script script)
    {
        // The server is kept in an optional, so it exists only once a test has opened the window,
        // and TearDown checks it only in that case.
        m_server.emplace(std::vector<Script>{std::move(script)});
        CAccountList accounts;
        accounts.push_back(MakeAccount(1, "Work", m_server->Port()));
        WriteAccounts(accounts);
        WriteSettings(0, 1);
        CDialogSeams seams;
        // In edit mode, which Group Select uses, the hook lets m_edit set the conditions and
        // returns true so the rule is applied. In add mode it only keeps the template and returns
        // false, so no rule is created.
        seams.m_addRule = [this](QWidget*, CAccount&, CRuleList&, CMessageRule& templ, bool addMode) {
            m_template = templ;
            if (!addMode)
                m_edit(templ);
            return !addMode;
        };
        // Proposals are only collected. kind is the list letter, 'B' for the black list as the
        // commands test checks, and entry is the text the command proposes.
        seams.m_runNewAddressDialog = [this](QWidget*, char kind, std::uint32_t accountId, const QString& entry) {
            m_proposals.push_back({kind, accountId, entry});
        };
        OpenWindow({QStringLiteral("zolvane")}, std::move(seams));
        m_pList = Find<CSortListCtrl>("messageList");
        // The wait lasts until the listing is over and the window is idle, so all three rows are
        // in before the assertion counts them.
        Find<QAbstractButton>("connectButton")->click();
        ASSERT_TRUE(WaitFor([this] { return !m_pWindow->IsSessionListing() && !m_pWindow->IsBusy(); }));
        ASSERT_EQ(m_pList->RowCount(), 3);
    }

    void TearDown() override
    {
        CloseWindow();
        // The window is closed before Finish so the session has ended. An empty Failures string
        // means every scripted step was met in order.
        if (m_server) {
            m_server->Finish();
            EXPECT_EQ(m_server->Failures(), "");
        }
        WindowFixture::TearDown();
    }

    // Selects row, then runs the context menu command name.
    void Run(int row, const char* name)
    {
        // Clearing the selection first makes the command act on this one row, whatever an earlier
        // Run left selected.
        m_pList->clearSelection();
        m_pList->topLevelItem(row)->setSelected(true);
        // The menu is built for the current selection, and its action is looked up by object name.
        // The menu is deleted only after trigger returns, because the action belongs to the menu.
        QMenu* menu = m_pWindow->CreateMessageMenu();
        menu->findChild<QAction*>(QLatin1String(name))->trigger();
        delete menu;
    }

    struct Proposal
    {
        char kind;
        std::uint32_t accountId;
        QString entry;
    };

    std::optional<CScriptedPop3Server> m_server;
    CSortListCtrl* m_pList = nullptr;
    CMessageRule m_template{};
    // By default the template is left as it was prefilled. Group Select tests replace this before
    // calling Run.
    std::function<void(CMessageRule&)> m_edit = [](CMessageRule&) {};
    std::vector<Proposal> m_proposals;
};

} // namespace

TEST_F(DecodedMessagesTest, TheListShowsWhatAReaderSeesAndKeepsTheFieldsAsTheyCame)
{
    Open(EncodedSession());
    // The highest message on top.
    EXPECT_EQ(m_pList->CellText(0, 0), QStringLiteral(u"Jürgen Müller <j.mueller@versand.example>"));
    EXPECT_EQ(m_pList->CellText(0, 1), QStringLiteral(u"Großes Gewinnspiel für Sie"));
    EXPECT_EQ(m_pList->CellText(0, 2), QStringLiteral(u"Büro <joe@example.com>"));
    EXPECT_EQ(m_pList->CellText(1, 0), QStringLiteral(u"René Faure <rene@amis.example>"));
    // The raw subject contains no encoded word. It is read in the charset that the Content-Type
    // line declares, which is why message 2 carries charset=GB2312.
    EXPECT_EQ(m_pList->CellText(1, 1), QStringLiteral(u"优惠通知"));
    EXPECT_EQ(m_pList->CellText(2, 1), QStringLiteral("First"));
    // CellSource keeps each field byte for byte as it was received, encoded words and raw GB2312
    // bytes included, while CellText holds the decoded form. For the plain message both are the
    // same.
    EXPECT_EQ(m_pList->CellSource(0, 0), kRawMueller);
    EXPECT_EQ(m_pList->CellSource(0, 1), kRawGewinnspiel);
    EXPECT_EQ(m_pList->CellSource(1, 1), kRawGb2312Subject);
    EXPECT_EQ(m_pList->CellSource(2, 0), "Ann <ann@example.com>");
}

TEST_F(DecodedMessagesTest, MessageDetailsShowTheDecodedFieldsHeaderAndText)
{
    Script script = EncodedSession();
    // Properties fetches the header once more and then the whole message. The script therefore
    // gains a second TOP 3 and a RETR 3 whose body is the base64 HTML.
    script.Expect("TOP 3 0\r\n")
        .Send("+OK\r\n" + kMessages[2].header + "\r\n.\r\n")
        .Expect("RETR 3\r\n")
        .Send("+OK\r\n" + kMessages[2].header + "\r\n" + kHtmlBase64 + ".\r\n");
    Open(std::move(script));
    QString from;
    QString subject;
    QString to;
    QString text;
    QString shown;
    // The hook reads the fields and accepts the dialog, so the modal call returns and the test can
    // go on. Any other dialog that opens is ignored.
    WhenDialogOpens([&](QWidget* widget) {
        auto* dialog = qobject_cast<CMessageDetailsDlg*>(widget);
        if (dialog == nullptr)
            return;
        from = dialog->findChild<QLineEdit*>(QStringLiteral("fromEdit"))->text();
        subject = dialog->findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->text();
        to = dialog->findChild<QLineEdit*>(QStringLiteral("toEdit"))->text();
        // text is the dialog's own text (decoded header, blank line, then body), and shown is what
        // its edit displays.
        text = dialog->MessageText();
        shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("messageTextEdit"))->toPlainText();
        dialog->accept();
    });
    Run(0, "propertiesAction");
    EXPECT_EQ(from, QStringLiteral(u"Jürgen Müller <j.mueller@versand.example>"));
    EXPECT_EQ(subject, QStringLiteral(u"Großes Gewinnspiel für Sie"));
    EXPECT_EQ(to, QStringLiteral(u"Büro <joe@example.com>"));
    const QString header = QStringLiteral(u"From: Jürgen Müller <j.mueller@versand.example>\r\n"
                                          u"To: Büro <joe@example.com>\r\n"
                                          u"Subject: Großes Gewinnspiel für Sie\r\n"
                                          u"Date: Thu, 17 Nov 1994 10:00:00 GMT\r\nMIME-Version: 1.0\r\n"
                                          u"Content-Type: text/html; charset=UTF-8\r\n"
                                          u"Content-Transfer-Encoding: base64\r\n\r\n");
    // Every header line keeps its CR LF and only the encoded words are decoded. The
    // Content-Transfer-Encoding line stays even though the body below it is decoded.
    EXPECT_TRUE(text.startsWith(header)) << text.toStdString();
    // The body as a reader sees it: the HTML's text, no markup, no style.
    const QString body = text.mid(header.size()).simplified();
    // simplified() collapses the whitespace between the HTML parts, and &amp; must come out as a
    // plain &.
    EXPECT_EQ(body, QStringLiteral("Cheap VIAGRA & more")) << text.toStdString();
    // The edit shows lines that end in a bare \n, so the Subject line is matched with \n rather
    // than CR LF.
    EXPECT_TRUE(shown.contains(QStringLiteral(u"Subject: Großes Gewinnspiel für Sie\n"))) << shown.toStdString();
}

TEST_F(DecodedMessagesTest, GroupSelectFindsAWordAsTheReaderReadsIt)
{
    Open(EncodedSession());
    // Upper-case GEWINNSPIEL FÜR still has to meet row 0's decoded subject, so a normal Contains
    // condition compares without regard to case, Ü against ü included.
    m_edit = [](CMessageRule& rule) {
        rule.m_dwRuleFlags = RULE_ACTIVE;
        rule.m_dwSubjectFlags = COND_ENABLED | COND_NORMAL;
        rule.m_nSubjectOp = OP_CONTAINS;
        CRecordText::StoreZeroFilled(rule.m_szSubject, "GEWINNSPIEL FÜR");
    };
    // Row 2 is selected only to prefill the template. m_edit replaces the subject, and the rule is
    // then tested against every row.
    Run(2, "groupSelectAction");
    EXPECT_TRUE(m_pList->IsChecked(0));
    EXPECT_FALSE(m_pList->IsChecked(1));
    EXPECT_FALSE(m_pList->IsChecked(2));
    EXPECT_EQ(Find<QLabel>("statusLabel")->text(), QStringLiteral("Selected 1 messages that met the criteria"));

    // A dot of an expression is one character of the decoded text.
    m_edit = [](CMessageRule& rule) {
        rule.m_dwRuleFlags = RULE_ACTIVE;
        rule.m_dwFromFlags = COND_ENABLED | COND_REGEX;
        rule.m_nFromOp = OP_CONTAINS;
        // The anchored expression can meet only a decoded From. Row 1's raw field begins with an
        // encoded word, so ^Ren could never match it.
        CRecordText::StoreZeroFilled(rule.m_szFrom, "^Ren. Faure <");
    };
    Run(2, "groupSelectAction");
    EXPECT_TRUE(m_pList->IsChecked(1));
    EXPECT_FALSE(m_pList->IsChecked(2));
}

TEST_F(DecodedMessagesTest, TheCommandsProposeTheDecodedTexts)
{
    Open(EncodedSession());
    // Row 0 is message 3, so the proposed entry is its decoded sender, for the black list ('B') of
    // account 1.
    Run(0, "addToBlackListAction");
    ASSERT_EQ(m_proposals.size(), 1U);
    EXPECT_EQ(m_proposals[0].kind, 'B');
    EXPECT_EQ(m_proposals[0].accountId, 1U);
    EXPECT_EQ(m_proposals[0].entry, QStringLiteral(u"Jürgen Müller <j.mueller@versand.example>"));

    // The entry that the New Email Address dialog keeps from the proposal
    // selects the message it came from.
    CNewAddressDlg dialog(m_proposals[0].entry, kBlackList, 1);
    dialog.accept();
    CStringArray entries;
    LoadList(kBlackList, 1, entries);
    ASSERT_EQ(entries, CStringArray{"jürgen müller <j.mueller@versand.example>"});
    const std::string decoded = "Jürgen Müller <j.mueller@versand.example>";
    // The message is given both views of its From. The lower-case entry has to match through the
    // decoded one, because the raw one starts with an encoded word.
    CTextViews views(kRawMueller, decoded);
    EXPECT_TRUE(ListContains(views, entries, FoldList(entries)));

    // In add mode the hook keeps the template and returns false, so the template is all there is
    // to check.
    Run(1, "addMessageRuleAction");
    // EXPECT_STREQ compares bytes, so the template fields hold the decoded text in the same byte
    // form as these literals.
    EXPECT_STREQ(m_template.m_szFrom, "René Faure <rene@amis.example>");
    EXPECT_STREQ(m_template.m_szSubject, "优惠通知");
    EXPECT_STREQ(m_template.m_szTo, "joe@example.com");
}
