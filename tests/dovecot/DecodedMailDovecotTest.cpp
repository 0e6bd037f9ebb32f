// zolvane-check against the private Dovecot on mail in the shapes it has
// today (tests/dovecot/mail): encoded subjects and sender names, base64 and
// quoted-printable bodies, HTML only, ISO-2022-JP and GB2312, an alternative
// and an attached message. The rules and lists are typed as a user reads
// the mail; the log and --dry-run show the fields decoded.

#include "filter/AddressLists.h"
#include "mail/Mailbox.h"
#include "storage/Databases.h"
#include "storage/MessageRule.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/CheckCommandHome.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

constexpr std::uint32_t kAccountId = 4;

// The messages in their POP3 order; a reason when a check deletes the
// message, nullptr when it stays.
struct Mail
{
    const char* file;
    const char* reason;
    // The fields as the deletion line shows them.
    const char* from;
    const char* subject;
    const char* to;
};

const std::vector<Mail> kMails = {
    {"01-plain-budget.eml", nullptr, "", "", ""},
    {"02-latin1-subject.eml", "Gewinnspiel", "Gewinn-Team <info@gewinn.example>", "Großes Gewinnspiel für Sie",
     "Büro <office@example.com>"},
    {"03-utf8-sender.eml", "Müller", "Jürgen Müller <j.mueller@versand.example>", "Ihre Bestellung 4711",
     "office@example.com"},
    {"04-html-base64.eml", "Viagra", "Pharmacy Online <sales@pills.example>", "Sonderangebot – nur heute",
     "office@example.com"},
    {"05-latin1-qp-body.eml", "Rückerstattung", "Finanzamt <noreply@steuer.example>", "Steuerbescheid 2026",
     "office@example.com"},
    // The subject came as raw 8-bit GB2312.
    {"06-gb2312-body.eml", "Filtered List", "王经理 <wang@fapiao.example>", "优惠通知", "office@example.com"},
    {"07-alternative-iso2022jp.eml", "Viagra", "山田 花子 <hanako@shop.example.jp>", "優待のご案内",
     "office@example.com"},
    {"08-attached-message.eml", "Rückerstattung", "Carla Dahl <carla@home.example>", "Fwd: Erstattung",
     "office@example.com"},
    {"09-whitelisted-sender.eml", nullptr, "", "", ""},
    {"10-plain-lunch.eml", nullptr, "", "", ""},
    {"11-pdf-attachment.eml", nullptr, "", "", ""},
};

// The subjects, as they came, of the messages that stay.
const std::vector<std::string> kSubjectsThatStay = {
    "Budget review", "=?UTF-8?Q?Witz_des_Tages_=F0=9F=98=80?=", "Lunch on Friday", "Preisliste"};

std::string MailText(const Mail& mail)
{
    return CCheckCommandHome::Read(std::string(ZOLVANE_DECODED_MAIL_DIR) + "/" + mail.file);
}

// The size that the server lists (its lines end in CR LF), in KB.
std::size_t ListedKB(const std::string& text)
{
    return (text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'))) >> 10;
}

// The deletion line of message number (from 1) after its first word,
// without its line end.
std::string DeletionLine(const std::string& lead, const Mail& mail, int number)
{
    return lead + "  FROM: " + mail.from + "; \tSUBJECT: " + mail.subject + "; \tTO: " + mail.to + "; \tDATE: 11/" +
           (number < 10 ? "0" : "") + std::to_string(number) +
           "/2026 09:30 AM; \tSIZE: " + std::to_string(ListedKB(MailText(mail))) + " kb; \tRULE: " + mail.reason;
}

// The length of the UTF-8 sequence that lead starts; 0 when none starts so.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text)
{
    constexpr unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = SequenceLength(lead);
        if (length == 0 || at + length > text.size())
            return false;
        unsigned long code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

class DecodedMailCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_dovecot.LoadFromEnvironment(error)) << error;
        m_program.emplace(ZOLVANE_CHECK_PATH, "zolvane-check-decoded");
        ASSERT_TRUE(m_program->IsReady());
        m_home = m_program->GetFolder();
        WriteAccount();
        WriteRulesAndLists();
        std::vector<std::string> messages;
        for (const Mail& mail : kMails) {
            messages.push_back(MailText(mail));
            ASSERT_FALSE(messages.back().empty()) << mail.file;
        }
        ASSERT_TRUE(m_dovecot.Seed(messages, error)) << error;
    }

    void TearDown() override { m_program.reset(); }

    void WriteAccount()
    {
        auto account = CAccount::CreateNew(kAccountId);
        CRecordText::StoreZeroFilled(account->m_szTitle, "Postfach");
        CRecordText::StoreZeroFilled(account->m_szServer, "127.0.0.1");
        CRecordText::StoreZeroFilled(account->m_szLogin, m_dovecot.User());
        CRecordText::StoreZeroFilled(account->m_szPassword, m_dovecot.Password());
        account->m_nPort = static_cast<std::uint32_t>(m_dovecot.Port());
        account->m_dwOptions =
            ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
        CAccountList accounts;
        accounts.push_back(std::move(account));
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
    }

    // Rules and list entries as the user types them after reading the
    // messages, Match Case off throughout.
    void WriteRulesAndLists()
    {
        CAccountList accounts;
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
        CRuleList rules;
        const auto add = [&](const char* title, ERuleCondition condition, std::uint32_t mode, const char* value) {
            auto rule = CMessageRule::CreateNew(*accounts[0]);
            CRecordText::StoreZeroFilled(rule->m_szTitle, title);
            rule->EnableCondition(condition, OP_CONTAINS, mode, value);
            rules.push_back(std::move(rule));
        };
        add("Gewinnspiel", ERuleCondition::subject, COND_NORMAL, "gewinnspiel für");
        add("Müller", ERuleCondition::from, COND_NORMAL, "MÜLLER");
        add("Viagra", ERuleCondition::body, COND_NORMAL, "viagra");
        // The dot stands for the one character the reader sees there (ü).
        add("Rückerstattung", ERuleCondition::body, COND_REGEX, "R.ckerstattung von \\d+,\\d\\d EUR");
        ASSERT_TRUE(TransferRules(rules, DB_SAVE, error)) << error;
        std::ofstream(GetListPath(kBlackList, kAccountId), std::ios::binary) << "casino.example\r\n";
        // René's messages are always welcome.
        std::ofstream(GetListPath(kWhiteList, kAccountId), std::ios::binary) << "rené faure\r\n";
        // "Invoice", in the body of message 6 in GB2312.
        std::ofstream(GetListPath(kFilterList, kAccountId), std::ios::binary) << "发票\r\n";
    }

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
        return subjects;
    }

    // The deletion lines of the messages a check deletes, in order, each
    // with lineEnd.
    static std::string ExpectedLines(const std::string& lead, const std::string& lineEnd)
    {
        std::string lines;
        for (std::size_t i = 0; i < kMails.size(); ++i) {
            if (kMails[i].reason != nullptr)
                lines += DeletionLine(lead, kMails[i], static_cast<int>(i + 1)) + lineEnd;
        }
        return lines;
    }

    std::string LogPath() const { return m_home + "/Logs/00000000.log"; }

    CPrivateDovecot m_dovecot;
    std::optional<CCheckCommandHome> m_program;
    std::string m_home;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST_F(DecodedMailCheckTest, DeletesWhatTheRulesTypedAsReadSelectAndLogsTheDecodedFields)
{
    const CCheckCommandHome::Outcome outcome = m_program->Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(SubjectsOnServer(), kSubjectsThatStay);
    const std::string log = CCheckCommandHome::Read(LogPath());
    EXPECT_NE(log.find(ExpectedLines("Delelted:", "\r\n")), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Delelted:"), 7u) << log;
    EXPECT_NE(log.find("Deleted 7 message(s)\r\n"), std::string::npos) << log;
    EXPECT_TRUE(IsUtf8(log)) << log;
    EXPECT_NE(outcome.out.find(ExpectedLines("Delelted:", "\n")), std::string::npos) << outcome.out;
}

TEST_F(DecodedMailCheckTest, DryRunPrintsTheDecodedWouldDeleteLinesAndDeletesNothing)
{
    const CCheckCommandHome::Outcome outcome = m_program->Run({"--dry-run"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(SubjectsOnServer().size(), kMails.size());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_NE(outcome.out.find(ExpectedLines("Would delete: ", "\n")), std::string::npos) << outcome.out;
    EXPECT_EQ(Count(outcome.out, "Would delete: "), 7u) << outcome.out;
    EXPECT_TRUE(IsUtf8(outcome.out)) << outcome.out;
}
