// The account dialog's "Trust certificate..." with the real probe, against
// a TLS server on 127.0.0.1 whose self-signed certificate cannot verify.

#include "storage/Account.h"
#include "storage/CertificatePin.h"
#include "tests/support/LoopbackTlsServer.h"
#include "tests/ui/dialogs/DialogTestSupport.h"
#include "ui/AccountDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Account number used both to store the pin and to find it.
constexpr std::uint32_t kAccountId = 7;

class AccountCertificateTest : public CDialogTest
{
protected:
    // The dialog on an implicit-TLS account of server.
    void Open(const CLoopbackTlsServer& server)
    {
        m_account = CAccount::CreateNew(kAccountId);
        std::strcpy(m_account->m_szTitle, "Loopback");
        std::strcpy(m_account->m_szServer, "127.0.0.1");
        std::strcpy(m_account->m_szLogin, "joe");
        std::strcpy(m_account->m_szPassword, "secret");
        // Implicit TLS makes the probe start TLS at once on the server's port.
        m_account->SetSecurity(EConnectionSecurity::ImplicitTls);
        m_account->m_nPort = server.Port();
        m_dialog = std::make_unique<CAccountDlg>(*m_account, m_rules);
        m_dialog->show();
    }

    void PressTrust() { Child<QAbstractButton>(*m_dialog, "acceptCertificateButton")->click(); }

    // The server sends one greeting record, pauses 200 ms, then closes the connection.
    static std::vector<CLoopbackTlsServer::Step> Greeting()
    {
        return {CLoopbackTlsServer::Record("+OK ready\r\n"), CLoopbackTlsServer::Pause(200),
                CLoopbackTlsServer::Close()};
    }

    std::unique_ptr<CAccount> m_account;
    CRuleList m_rules;
    std::unique_ptr<CAccountDlg> m_dialog;
};

} // namespace

TEST_F(AccountCertificateTest, YesPinsTheServersFingerprint)
{
    CLoopbackTlsServer server(Greeting());
    Open(server);
    // Yes answers the trust question; the second box is what the dialog shows after pinning.
    QueueAnswer(QMessageBox::Yes);
    PressTrust();
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find(server.Fingerprint()), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("could not be verified"), std::string::npos) << texts[0];
    // No is the default button, so pressing Enter does not trust the certificate.
    EXPECT_EQ(m_boxes[0].m_defaultButton, QMessageBox::No);
    EXPECT_EQ(LoadCertificatePin(kAccountId), server.Fingerprint());
    // Stored only on OK, as the dialog's other fields.
    m_dialog->reject();
}

TEST_F(AccountCertificateTest, NoRecordsNothing)
{
    CLoopbackTlsServer server(Greeting());
    Open(server);
    // No answer is queued here, and the pin file is never created.
    PressTrust();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(server.Fingerprint()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(GetCertificatePinPath(kAccountId)));
    m_dialog->reject();
}

TEST_F(AccountCertificateTest, ACertificateThatDiffersFromThePinIsShownAsSuch)
{
    std::string error;
    // A pin that differs from the server's fingerprint is stored first.
    ASSERT_TRUE(SaveCertificatePin(
        kAccountId, "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF",
        error))
        << error;
    CLoopbackTlsServer server(Greeting());
    Open(server);
    QueueAnswer(QMessageBox::Yes);
    PressTrust();
    ASSERT_FALSE(m_boxes.empty());
    // With a pin in place the question says the certificate differs, and Yes replaces that pin
    // with the server's fingerprint.
    EXPECT_NE(BoxTexts()[0].find("differs"), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(LoadCertificatePin(kAccountId), server.Fingerprint());
    m_dialog->reject();
}
