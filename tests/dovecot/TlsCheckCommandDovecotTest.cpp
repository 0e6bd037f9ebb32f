// zolvane-check, the real program, with accounts that use implicit TLS or
// STLS, against the private Dovecot with TLS: a whole check runs over each,
// and a certificate that cannot be verified ends the check with its reason
// on standard error and exit status 1, before the login is sent.

#include "filter/AddressLists.h"
#include "mail/Mailbox.h"
#include "storage/CertificatePin.h"
#include "storage/Databases.h"
#include "storage/Folders.h"
#include "storage/MessageRule.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/CheckCommandHome.h"
#include "tests/dovecot/TlsDovecot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// One id ties together the written account, its blacklist file and the certificate pin, so all
// three must use the same value.
constexpr std::uint32_t kAccountId = 7;

// Being called as a plain function below, Read must be a static member of CCheckCommandHome.
constexpr auto Read = &CCheckCommandHome::Read;

std::string Message(const std::string& from, const std::string& subject)
{
    // Every message has the same Date and body; only sender and subject differ. Two of the four
    // senders use spam.example, the domain blacklisted in SetUp.
    return "From: " + from + "\nTo: office@example.com\nSubject: " + subject +
           "\nDate: Tue, 3 Nov 2026 09:30:00 +0100\n\nHello.\n";
}

using Outcome = CCheckCommandHome::Outcome;

class TlsCheckCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_dovecot.LoadFromEnvironment(error)) << error;
        // TearDown resets the optional, so the program helper is destroyed at the end of each
        // test.
        m_program.emplace(ZOLVANE_CHECK_PATH, "zolvane-tls-check");
        ASSERT_TRUE(m_program->IsReady());
        m_home = m_program->GetFolder();
        // Writes the blacklist for kAccountId as one CRLF-ended line; the temporary ofstream
        // closes at the end of the statement.
        std::ofstream(GetListPath(kBlackList, kAccountId), std::ios::binary) << "spam.example\r\n";
        // Seeding order sets the POP3 order that kAllSubjects and kKeptSubjects are compared
        // against.
        const std::vector<std::string> messages = {
            Message("Anna <anna@work.example>", "Budget"), Message("Promo <deals@spam.example>", "Cheap watches"),
            Message("Bruno <bruno@work.example>", "Lunch"), Message("Offers <more@spam.example>", "Cheap pens")};
        ASSERT_TRUE(m_dovecot.Mail().Seed(messages, error)) << error;
    }

    void TearDown() override { m_program.reset(); }

    // Saves one account with rules and the blacklist on, and an empty rule list. The port is
    // chosen from the mode because implicit TLS and STLS use separate ports.
    void WriteAccount(const std::string& server, EConnectionSecurity mode)
    {
        auto account = CAccount::CreateNew(kAccountId);
        CRecordText::StoreZeroFilled(account->m_szTitle, "Secure");
        CRecordText::StoreZeroFilled(account->m_szServer, server);
        CRecordText::StoreZeroFilled(account->m_szLogin, m_dovecot.Mail().User());
        CRecordText::StoreZeroFilled(account->m_szPassword, m_dovecot.Mail().Password());
        account->m_nPort = static_cast<std::uint32_t>(mode == EConnectionSecurity::ImplicitTls ? m_dovecot.TlsPort()
                                                                                               : m_dovecot.StlsPort());
        account->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST;
        account->SetSecurity(mode);
        CAccountList accounts;
        accounts.push_back(std::move(account));
        std::string error;
        ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
        CRuleList noRules;
        ASSERT_TRUE(TransferRules(noRules, DB_SAVE, error)) << error;
    }

    Outcome Run() { return m_program->Run(); }

    // The subjects left on the server, read over STLS.
    std::vector<std::string> SubjectsOnServer()
    {
        // Uses a fresh STLS session to kGoodHost that does not depend on the account under test. A
        // failed connect is returned as a single pseudo-subject, so a failing comparison shows the
        // reason.
        CMailbox mailbox;
        mailbox.SetServer(CTlsDovecot::kGoodHost, m_dovecot.Mail().User(), m_dovecot.Mail().Password(),
                          m_dovecot.StlsPort(), nullptr, nullptr, EConnectionSecurity::Stls);
        if (!mailbox.Connect())
            return {"cannot connect: " + mailbox.GetError()};
        // -1 fetches header fields only, without message bodies.
        mailbox.FetchAllHeaders(-1);
        std::vector<std::string> subjects;
        for (const auto& header : mailbox.GetHeaders())
            subjects.push_back(header->m_strSubject);
        return subjects;
    }

    CTlsDovecot m_dovecot;
    std::optional<CCheckCommandHome> m_program;
    std::string m_home;
};

const std::vector<std::string> kAllSubjects = {"Budget", "Cheap watches", "Lunch", "Cheap pens"};
const std::vector<std::string> kKeptSubjects = {"Budget", "Lunch"};

} // namespace

TEST_F(TlsCheckCommandTest, ImplicitTlsAccountRunsAWholeCheck)
{
    WriteAccount(CTlsDovecot::kGoodHost, EConnectionSecurity::ImplicitTls);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The two deletions logged are the two spam.example messages.
    EXPECT_NE(Read(m_home + "/Logs/00000000.log").find("Deleted 2 message(s)\r\n"), std::string::npos);
    EXPECT_EQ(SubjectsOnServer(), kKeptSubjects);
}

TEST_F(TlsCheckCommandTest, StlsAccountRunsAWholeCheck)
{
    WriteAccount(CTlsDovecot::kGoodHost, EConnectionSecurity::Stls);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(SubjectsOnServer(), kKeptSubjects);
}

struct RefusedRow
{
    const char* name;
    const char* certificate;
    EConnectionSecurity mode;
    const char* reason;
};
// Makes gtest print a row by its name instead of its raw bytes.
void PrintTo(const RefusedRow& row, std::ostream* out)
{
    *out << row.name;
}

class TlsCheckCommandRefuses : public TlsCheckCommandTest, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(TlsCheckCommandRefuses, TheCertificateWithItsReason)
{
    const RefusedRow& row = GetParam();
    const std::string host = m_dovecot.HostShowing(row.certificate);
    WriteAccount(host, row.mode);
    const Outcome outcome = Run();
    // Status 1 together with the exact single-line message on standard error shows that the check
    // ended on the certificate.
    EXPECT_EQ(outcome.status, 1);
    // Shown once, as the desktop program's message box; the second attempt
    // fails the same way and ends the check.
    EXPECT_EQ(outcome.err, "The certificate of " + host + " could not be verified: " + row.reason + "\n");
    // All four subjects are still on the server, so nothing was deleted.
    EXPECT_EQ(SubjectsOnServer(), kAllSubjects);
}

// The last argument names each instance after row.name, giving names such as
// Tls/TlsCheckCommandRefuses.TheCertificateWithItsReason/Expired.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsCheckCommandRefuses,
    ::testing::Values(RefusedRow{"WrongName", "wrongname", EConnectionSecurity::ImplicitTls, "IP address mismatch"},
                      RefusedRow{"Expired", "expired", EConnectionSecurity::Stls, "certificate has expired"},
                      RefusedRow{"UnknownAuthority", "unknownca", EConnectionSecurity::ImplicitTls,
                                 "unable to get local issuer certificate"},
                      RefusedRow{"SelfSigned", "selfsigned", EConnectionSecurity::Stls, "self-signed certificate"}),
    [](const ::testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

TEST_F(TlsCheckCommandTest, AcceptedSelfSignedCertificateLetsTheCheckRun)
{
    WriteAccount(m_dovecot.HostShowing("selfsigned"), EConnectionSecurity::ImplicitTls);
    std::string error;
    // Pinning the fingerprint of the self-signed certificate for kAccountId before the run lets
    // the same certificate that the SelfSigned row refuses be accepted.
    ASSERT_TRUE(SaveCertificatePin(kAccountId, m_dovecot.Fingerprint("selfsigned"), error)) << error;
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(SubjectsOnServer(), kKeptSubjects);
}
