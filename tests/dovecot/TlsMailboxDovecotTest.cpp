// CMailbox over TLS against a real POP3 server: the private Dovecot that
// CTest starts with "dovecot.sh start ... --tls" (the "dovecot_tls"
// fixture), whose addresses each show one certificate of the test
// authority that make_test_certs.sh made and SSL_CERT_FILE trusts.

#include "mail/CertificateProbe.h"
#include "mail/Mailbox.h"
#include "mail/Pop3Session.h"
#include "platform/SocketApi.h"
#include "storage/Account.h"
#include "storage/CertificatePin.h"
#include "storage/Folders.h"
#include "tests/dovecot/TlsDovecot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using EVerdict = CServerCertificate::EVerdict;

// Uses LF line endings; the subject "Secure message N" and the body "Body of message N." are the
// texts that AllSubjects and the body check compare against.
std::string Message(int number)
{
    return "From: Sender " + std::to_string(number) + " <sender" + std::to_string(number) +
           "@example.com>\nTo: office@example.com\nSubject: Secure message " + std::to_string(number) +
           "\nDate: Tue, 3 Nov 2026 09:30:00 +0100\n\nBody of message " + std::to_string(number) + ".\n";
}

class TlsMailboxTest : public ::testing::Test
{
protected:
    static constexpr int kMessages = 5;

    // An ASSERT failure here stops the test before its body runs, when no TLS instance is named in
    // the environment or seeding fails.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_dovecot.LoadFromEnvironment(error)) << error;
        std::vector<std::string> messages;
        for (int i = 1; i <= kMessages; ++i)
            messages.push_back(Message(i));
        ASSERT_TRUE(m_dovecot.Mail().Seed(messages, error)) << error;
    }

    // Clears the resolver that HostNameIsCheckedAgainstTheCertificate installs, so later tests
    // resolve names normally; TearDown runs even when a test fails.
    void TearDown() override { CSocketApi::SetResolver({}); }

    int PortFor(EConnectionSecurity mode) const
    {
        // Only implicit TLS goes to the dedicated TLS port; Stls and None both use the plain port,
        // where STLS is offered.
        return mode == EConnectionSecurity::ImplicitTls ? m_dovecot.TlsPort() : m_dovecot.StlsPort();
    }

    // Connects mailbox to host; true when Connect succeeded.
    bool Connect(CMailbox& mailbox, const std::string& host, const CConnectionSecurity& security)
    {
        mailbox.SetServer(host, m_dovecot.Mail().User(), m_dovecot.Mail().Password(), PortFor(security.m_eMode),
                          nullptr, nullptr, security);
        return mailbox.Connect();
    }

    // Subjects come back in the order GetHeaders holds them, which these tests expect to match the
    // seeding order 1 to 5.
    std::vector<std::string> Subjects(CMailbox& mailbox)
    {
        mailbox.FetchAllHeaders(0);
        std::vector<std::string> subjects;
        for (const auto& header : mailbox.GetHeaders())
            subjects.push_back(header->m_strSubject);
        return subjects;
    }

    // The subjects a freshly seeded mailbox should list.
    static std::vector<std::string> AllSubjects()
    {
        std::vector<std::string> subjects;
        for (int i = 1; i <= kMessages; ++i)
            subjects.push_back("Secure message " + std::to_string(i));
        return subjects;
    }

    CTlsDovecot m_dovecot;
};

} // namespace

// Passing an EConnectionSecurity where a CConnectionSecurity is expected builds a security setting
// with no pin.
TEST_F(TlsMailboxTest, ImplicitTlsLogsInAndReadsEveryMessage)
{
    CMailbox mailbox;
    ASSERT_TRUE(Connect(mailbox, CTlsDovecot::kGoodHost, EConnectionSecurity::ImplicitTls)) << mailbox.GetError();
    EXPECT_EQ(Subjects(mailbox), AllSubjects());
    EXPECT_EQ(mailbox.GetHeaders().back()->m_text.GetBody(), "Body of message 5.");
    EXPECT_EQ(mailbox.GetServerCertificate().m_eVerdict, EVerdict::Verified);
    // The fingerprint the connection records must equal the one openssl wrote for the certificate
    // kGoodHost shows.
    EXPECT_EQ(mailbox.GetServerCertificate().m_strFingerprint, m_dovecot.Fingerprint("good"));
}

TEST_F(TlsMailboxTest, StlsLogsInAndReadsEveryMessage)
{
    CMailbox mailbox;
    ASSERT_TRUE(Connect(mailbox, CTlsDovecot::kGoodHost, EConnectionSecurity::Stls)) << mailbox.GetError();
    EXPECT_EQ(Subjects(mailbox), AllSubjects());
    EXPECT_EQ(mailbox.GetServerCertificate().m_eVerdict, EVerdict::Verified);
}

// The control for the test above: on this address the server refuses a
// plain-text login, so the STLS login that worked went over TLS.
TEST_F(TlsMailboxTest, ThisServerRefusesAPlainLogin)
{
    CMailbox mailbox;
    // With no security the plain port is used, and the error text is expected to carry the
    // server's refusal.
    EXPECT_FALSE(Connect(mailbox, CTlsDovecot::kGoodHost, EConnectionSecurity::None));
    EXPECT_NE(mailbox.GetError().find("Plaintext authentication disallowed"), std::string::npos) << mailbox.GetError();
}

TEST_F(TlsMailboxTest, DeletionsOverTlsTakeEffectAtQuit)
{
    {
        CMailbox mailbox;
        ASSERT_TRUE(Connect(mailbox, CTlsDovecot::kGoodHost, EConnectionSecurity::ImplicitTls)) << mailbox.GetError();
        // The expected result below shows that indexes 1 and 3 name the second and fourth
        // messages, so the indexes count from zero.
        mailbox.FetchAllHeaders(-1);
        mailbox.DeleteMessages({1, 3});
        // The deletions take effect only when the session ends here; the second connection, over
        // STLS, then sees messages 1, 3 and 5.
        mailbox.Disconnect();
    }
    CMailbox after;
    ASSERT_TRUE(Connect(after, CTlsDovecot::kGoodHost, EConnectionSecurity::Stls)) << after.GetError();
    EXPECT_EQ(Subjects(after), (std::vector<std::string>{"Secure message 1", "Secure message 3", "Secure message 5"}));
}

TEST_F(TlsMailboxTest, HostNameIsCheckedAgainstTheCertificate)
{
    // Names come from a resolver of the test's own: nothing is looked up.
    CSocketApi::SetResolver([](const std::string& host, std::uint32_t& address) {
        if (host != "mail.zolvane.test" && host != "other.zolvane.test")
            return false;
        address = CSocketApi::ParseDotted(CTlsDovecot::kGoodHost);
        return true;
    });
    CMailbox named;
    EXPECT_TRUE(Connect(named, "mail.zolvane.test", EConnectionSecurity::ImplicitTls)) << named.GetError();
    CMailbox misnamed;
    EXPECT_FALSE(Connect(misnamed, "other.zolvane.test", EConnectionSecurity::ImplicitTls));
    EXPECT_EQ(misnamed.GetError(), "The certificate of other.zolvane.test could not be verified: hostname mismatch");
}

// One refusal case: the test's display name, the certificate name as listed in tls_hosts, the
// connection mode and the expected verification reason.
struct BadCertificateRow
{
    const char* name;
    const char* certificate;
    EConnectionSecurity mode;
    const char* reason;
};
// gtest uses this to print the row by its name in test output instead of dumping its bytes.
void PrintTo(const BadCertificateRow& row, std::ostream* out)
{
    *out << row.name;
}

class TlsBadCertificate : public TlsMailboxTest, public ::testing::WithParamInterface<BadCertificateRow>
{
};

TEST_P(TlsBadCertificate, IsRefusedWithItsReason)
{
    const BadCertificateRow& row = GetParam();
    const std::string host = m_dovecot.HostShowing(row.certificate);
    // An empty host would mean dovecot.sh gave this certificate no address, and the test stops
    // rather than connecting nowhere.
    ASSERT_FALSE(host.empty());
    CMailbox mailbox;
    EXPECT_FALSE(Connect(mailbox, host, row.mode));
    EXPECT_EQ(mailbox.GetError(), "The certificate of " + host + " could not be verified: " + row.reason);
    const CServerCertificate& certificate = mailbox.GetServerCertificate();
    EXPECT_EQ(certificate.m_eVerdict, EVerdict::NotVerified);
    EXPECT_EQ(certificate.m_strReason, row.reason);
    // The fingerprint is recorded even when the certificate is refused, which is what lets a pin
    // be taken from a failed attempt.
    EXPECT_EQ(certificate.m_strFingerprint, m_dovecot.Fingerprint(row.certificate));
}

// The hosts are reached by address, so a certificate with the wrong name fails as "IP address
// mismatch". The last lambda turns each row's name into its test name, for example
// Tls/TlsBadCertificate.IsRefusedWithItsReason/ExpiredStls.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsBadCertificate,
    ::testing::Values(
        BadCertificateRow{"WrongNameImplicit", "wrongname", EConnectionSecurity::ImplicitTls, "IP address mismatch"},
        BadCertificateRow{"WrongNameStls", "wrongname", EConnectionSecurity::Stls, "IP address mismatch"},
        BadCertificateRow{"ExpiredImplicit", "expired", EConnectionSecurity::ImplicitTls, "certificate has expired"},
        BadCertificateRow{"ExpiredStls", "expired", EConnectionSecurity::Stls, "certificate has expired"},
        BadCertificateRow{"UnknownAuthorityImplicit", "unknownca", EConnectionSecurity::ImplicitTls,
                          "unable to get local issuer certificate"},
        BadCertificateRow{"UnknownAuthorityStls", "unknownca", EConnectionSecurity::Stls,
                          "unable to get local issuer certificate"},
        BadCertificateRow{"SelfSignedImplicit", "selfsigned", EConnectionSecurity::ImplicitTls,
                          "self-signed certificate"}),
    [](const ::testing::TestParamInfo<BadCertificateRow>& info) { return std::string(info.param.name); });

TEST_F(TlsMailboxTest, PinnedCertificateIsAcceptedThoughItCannotBeVerified)
{
    const std::string host = m_dovecot.HostShowing("selfsigned");
    CMailbox mailbox;
    // The braces build a CConnectionSecurity from a mode and a pinned SHA-256 fingerprint.
    ASSERT_TRUE(Connect(mailbox, host, {EConnectionSecurity::ImplicitTls, m_dovecot.Fingerprint("selfsigned")}))
        << mailbox.GetError();
    EXPECT_EQ(mailbox.GetServerCertificate().m_eVerdict, EVerdict::Pinned);
    EXPECT_EQ(Subjects(mailbox).size(), static_cast<std::size_t>(kMessages));
}

TEST_F(TlsMailboxTest, CertificateThatDiffersFromThePinIsRefusedEvenWhenItVerifies)
{
    const std::string pin = m_dovecot.Fingerprint("selfsigned");
    CMailbox mailbox;
    // kGoodHost shows the good certificate, whose chain verifies; the pin of the self-signed
    // certificate must still win, and the error quotes both fingerprints.
    EXPECT_FALSE(Connect(mailbox, CTlsDovecot::kGoodHost, {EConnectionSecurity::Stls, pin}));
    EXPECT_EQ(mailbox.GetError(), std::string("The certificate of ") + CTlsDovecot::kGoodHost +
                                      " is not the one accepted for this account: it has the SHA-256 fingerprint " +
                                      m_dovecot.Fingerprint("good") + ", the accepted one is " + pin);
    EXPECT_EQ(mailbox.GetServerCertificate().m_eVerdict, EVerdict::PinMismatch);
}

// The account dialog's way to accept a certificate: probe, show, record
// after the user's OK; the next check of the account then gets in.
TEST_F(TlsMailboxTest, ProbeThenRecordedPinLetsTheAccountIn)
{
    // mkdtemp replaces the trailing XXXXXX in place, which works because std::string::data() gives
    // writable storage.
    std::string home = (std::filesystem::temp_directory_path() / "zolvane-pin-XXXXXX").string();
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    std::filesystem::create_directories(home + "/Data");
    // From here on, pin files are stored under home/Data; account 12 gets the eight-digit name
    // 00000012.pin.
    SetProgramFolder(home);
    auto account = CAccount::CreateNew(12);
    account->SetSecurity(EConnectionSecurity::ImplicitTls);
    const std::string host = m_dovecot.HostShowing("selfsigned");

    CServerCertificate certificate;
    std::string error;
    // Without a pin the probe fails but still fills in the fingerprint that a dialog would show.
    EXPECT_FALSE(ProbeServerCertificate(host, m_dovecot.TlsPort(), GetAccountSecurity(*account), certificate, error));
    EXPECT_EQ(error, "The certificate of " + host + " could not be verified: self-signed certificate");
    EXPECT_EQ(certificate.m_eVerdict, EVerdict::NotVerified);
    ASSERT_EQ(certificate.m_strFingerprint, m_dovecot.Fingerprint("selfsigned"));

    ASSERT_TRUE(SaveCertificatePin(account->m_nAccountId, certificate.m_strFingerprint, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(home + "/Data/00000012.pin"));
    // The security read from the account after saving now carries the pin, so the same self-signed
    // certificate is accepted as Pinned.
    EXPECT_TRUE(ProbeServerCertificate(host, m_dovecot.TlsPort(), GetAccountSecurity(*account), certificate, error))
        << error;
    EXPECT_EQ(certificate.m_eVerdict, EVerdict::Pinned);
    CMailbox mailbox;
    EXPECT_TRUE(Connect(mailbox, host, GetAccountSecurity(*account))) << mailbox.GetError();

    // The program folder is reset before the directory is removed, so no later test writes into a
    // deleted folder.
    SetProgramFolder("");
    std::filesystem::remove_all(home);
}

TEST_F(TlsMailboxTest, ImplicitTlsOnThePlainPortFailsWithoutSendingTheLogin)
{
    CMailbox mailbox;
    mailbox.SetServer(CTlsDovecot::kGoodHost, m_dovecot.Mail().User(), m_dovecot.Mail().Password(),
                      m_dovecot.StlsPort(), nullptr, nullptr, EConnectionSecurity::ImplicitTls);
    // The plain port greets in clear text, so the TLS handshake fails before any login.
    EXPECT_FALSE(mailbox.Connect());
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the prefix.
    EXPECT_EQ(
        mailbox.GetError().rfind(std::string("The secure connection to ") + CTlsDovecot::kGoodHost + " failed: ", 0),
        0u)
        << mailbox.GetError();
}

// The plain private Dovecot (ssl = no) does not list STLS in its
// capabilities: an STLS account ends the login there, and never falls back
// to a plain-text one.
TEST(TlsAgainstPlainServer, StlsNotOfferedEndsTheLoginWithoutFallingBack)
{
    // This loads the plain instance from its own environment variable, not from the TLS one.
    CPrivateDovecot plain;
    std::string error;
    ASSERT_TRUE(plain.LoadFromEnvironment(error)) << error;
    CPop3Session session;
    EXPECT_FALSE(session.Open(plain.Host(), plain.User(), plain.Password(), static_cast<std::uint16_t>(plain.Port()),
                              EConnectionSecurity::Stls));
    EXPECT_EQ(session.GetLastReply(), "The server " + plain.Host() +
                                          " does not offer STLS, so the connection cannot be secured; the login "
                                          "was not sent.");
    EXPECT_FALSE(session.IsConnected());
    // The same server takes a plain login when the account asks for none.
    EXPECT_TRUE(session.Open(plain.Host(), plain.User(), plain.Password(), static_cast<std::uint16_t>(plain.Port())));
}
