// A check with a server that takes pipelined commands asks ahead for the
// bodies its rules will read, and otherwise does what it does one command
// at a time: the same notes in the same order, the same log lines, the same
// deletions.
#include "engine/CheckJob.h"
#include "engine/MemoryMessageList.h"
#include "filter/FilterContext.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/storage/StorageFixture.h"
#include "tests/support/RecordingNoteReceiver.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Script = CScriptedPop3Server::Script;

struct Mail
{
    std::string from;
    std::string subject;
    std::string body;
};

// 64 messages. "Body rule" reads the body of mail from @shop only; "Subject rule" reads
// the subject alone. 1, 5 and 8 are selected by their bodies, 2 and 6 by
// their subjects; 3 has its body read and stays, and so do the rest.
std::vector<Mail> MakeMails()
{
    std::vector<Mail> mails = {
        {"a@shop.example", "Hello", "A discount for you"},
        {"b@home.example", "Your invoice", "text"},
        {"c@shop.example", "News", "nothing to see"},
        {"d@home.example", "Lunch", "text"},
        {"e@shop.example", "Offer", "discount now"},
        {"f@home.example", "invoice 2", "text"},
        {"g@home.example", "Plans", "text"},
        {"h@shop.example", "Sale", "big discount"},
    };
    while (mails.size() < 64)
        mails.push_back({"x@home.example", "Note " + std::to_string(mails.size() + 1), "text"});
    return mails;
}
const std::vector<Mail> kMails = MakeMails();
const std::vector<int> kBodiesRead = {1, 3, 5, 8};
const std::vector<int> kDeleted = {8, 6, 5, 2, 1};

std::string HeaderOf(const Mail& mail)
{
    return "From: " + mail.from + "\r\nTo: joe@example.com\r\nSubject: " + mail.subject +
           "\r\nDate: Tue, 15 Nov 1994 08:12:31 -0500\r\n";
}

std::string TopReply(int n)
{
    return "+OK\r\n" + HeaderOf(kMails[static_cast<std::size_t>(n - 1)]) + "\r\n.\r\n";
}

std::string RetrReply(int n)
{
    const Mail& mail = kMails[static_cast<std::size_t>(n - 1)];
    return "+OK\r\n" + HeaderOf(mail) + "\r\n" + mail.body + "\r\n.\r\n";
}

// Login with its CAPA answered with capa, and the listing of the mails (300
// octets each).
Script Listed(const std::string& capa)
{
    std::string listing;
    for (std::size_t n = 1; n <= kMails.size(); ++n)
        listing += std::to_string(n) + " 300\r\n";
    const std::string stat =
        "+OK " + std::to_string(kMails.size()) + " " + std::to_string(300 * kMails.size()) + "\r\n";
    return CScriptedPop3Server::MailboxLogin(capa)
        .Expect("NOOP\r\n")
        .Send("+OK\r\n")
        .Expect("STAT\r\n")
        .Send(stat)
        .Expect("STAT\r\n")
        .Send(stat)
        .Expect("LIST\r\n")
        .Send("+OK\r\n" + listing + ".\r\n");
}

Script Deletions(Script script)
{
    for (int n : kDeleted)
        script.Expect("DELE " + std::to_string(n) + "\r\n").Send("+OK\r\n");
    return script.Expect("QUIT\r\n").Send("+OK\r\n");
}

// Every TOP before any reply, then every RETR that judging will read before
// any of their replies.
Script Pipelined()
{
    Script script = Listed("+OK\r\nTOP\r\nPIPELINING\r\nUIDL\r\n.\r\n");
    std::string replies;
    for (int n = 1; n <= static_cast<int>(kMails.size()); ++n) {
        script.Expect("TOP " + std::to_string(n) + " 0\r\n");
        replies += TopReply(n);
    }
    script.Send(replies);
    replies.clear();
    for (int n : kBodiesRead) {
        script.Expect("RETR " + std::to_string(n) + "\r\n");
        replies += RetrReply(n);
    }
    return Deletions(script.Send(replies));
}

// Each command answered before the next comes.
Script OneAtATime()
{
    Script script = Listed("-ERR unknown command\r\n");
    for (int n = 1; n <= static_cast<int>(kMails.size()); ++n)
        script.Expect("TOP " + std::to_string(n) + " 0\r\n").Quiet(10).Send(TopReply(n));
    for (int n : kBodiesRead)
        script.Expect("RETR " + std::to_string(n) + "\r\n").Quiet(30).Send(RetrReply(n));
    return Deletions(script);
}

class PipelinedCheckTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        m_cancellation.Arm();
        m_account = CAccount::CreateNew(5);
        std::strcpy(m_account->m_szTitle, "Work");
        std::strcpy(m_account->m_szServer, "127.0.0.1");
        std::strcpy(m_account->m_szLogin, "joe");
        std::strcpy(m_account->m_szPassword, "secret");
        m_account->m_dwOptions = ACCOUNT_USE_RULES;
        CRuleList rules;
        auto body = CMessageRule::CreateNew(*m_account);
        CRecordText::StoreZeroFilled(body->m_szTitle, "Body rule");
        CRecordText::StoreZeroFilled(body->m_szFrom, "@shop");
        body->m_dwFromFlags |= COND_ENABLED;
        CRecordText::StoreZeroFilled(body->m_szBody, "discount");
        body->m_nBodyOp = OP_CONTAINS;
        body->m_dwBodyFlags |= COND_ENABLED;
        rules.push_back(std::move(body));
        auto subject = CMessageRule::CreateNew(*m_account);
        CRecordText::StoreZeroFilled(subject->m_szTitle, "Subject rule");
        CRecordText::StoreZeroFilled(subject->m_szSubject, "invoice");
        subject->m_dwSubjectFlags |= COND_ENABLED;
        rules.push_back(std::move(subject));
        std::string error;
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
    }

    // Runs one check job against server as the worker would; the notes it
    // sent and the rows the list kept.
    void Check(CScriptedPop3Server& server, CRecordingNoteReceiver& notes, CMemoryMessageList& list)
    {
        m_account->m_nPort = server.Port();
        auto params = std::make_unique<CJobParams>();
        params->m_pReceiver = &notes;
        params->m_pAccount = m_account.get();
        params->m_pMessageList = &list;
        params->m_pCancellation = &m_cancellation;
        (new CCheckJob(std::move(params)))->Run(0);
        server.Finish();
    }

    static std::vector<std::string> Subjects(const CMemoryMessageList& list)
    {
        std::vector<std::string> subjects;
        for (const auto& row : list.Rows())
            subjects.push_back(row.m_strSubject);
        return subjects;
    }

    std::unique_ptr<CAccount> m_account;
    CCancellation m_cancellation;
};

} // namespace

TEST_F(PipelinedCheckTest, BodiesGoAheadAndEverythingTheUserSeesIsAsOneCommandAtATime)
{
    CScriptedPop3Server pipelined({Pipelined()});
    CRecordingNoteReceiver pipelinedNotes;
    CMemoryMessageList pipelinedList;
    Check(pipelined, pipelinedNotes, pipelinedList);
    EXPECT_EQ(pipelined.Failures(), "");

    CScriptedPop3Server plain({OneAtATime()});
    CRecordingNoteReceiver plainNotes;
    CMemoryMessageList plainList;
    Check(plain, plainNotes, plainList);
    EXPECT_EQ(plain.Failures(), "");

    EXPECT_EQ(pipelinedNotes.Entries(), plainNotes.Entries());
    const std::vector<std::string> kept = Subjects(pipelinedList);
    ASSERT_EQ(kept.size(), kMails.size() - kDeleted.size());
    EXPECT_EQ(std::vector<std::string>(kept.end() - 3, kept.end()),
              (std::vector<std::string>{"Plans", "Lunch", "News"}));
    EXPECT_EQ(Subjects(pipelinedList), Subjects(plainList));
    std::size_t logLines = 0;
    for (const auto& entry : pipelinedNotes.Entries())
        logLines += entry.note.m_nKind == PN_LOG_TEXT ? 1 : 0;
    EXPECT_EQ(logLines, kDeleted.size());
}
