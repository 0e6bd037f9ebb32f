/*
 * Opens only a POP3 session's channel, never its login, and reports the certificate it met and the
 * text a failed connect would show.
 */
#include "mail/CertificateProbe.h"

#include "mail/Mailbox.h"
#include "mail/Pop3Session.h"

bool ProbeServerCertificate(const std::string& host, int port, const CConnectionSecurity& security,
                            CServerCertificate& certificate, std::string& error)
{
    CPop3Session session;
    const bool secured = session.OpenChannel(host, static_cast<std::uint16_t>(port), security);
    // Copied before the failure check, so a certificate that failed verification still reaches the
    // caller.
    certificate = session.GetServerCertificate();
    if (!secured) {
        const std::string reply = session.GetLastReply();
        error = reply.empty() ? CMailbox::kConnectFailed : reply;
        return false;
    }
    error.clear();
    session.Close();
    return true;
}
