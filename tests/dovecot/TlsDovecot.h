#pragma once

#include "tests/dovecot/PrivateDovecot.h"

#include <string>

// The private Dovecot that "dovecot.sh start STATE_DIR --tls CERT_DIR"
// started: everything CPrivateDovecot knows, plus its implicit-TLS port and
// the certificates of make_test_certs.sh. Its plain port offers STLS.
class CTlsDovecot
{
public:
    // The environment variable that names the instance's state directory.
    static constexpr const char* kStateVariable = "ZOLVANE_DOVECOT_TLS_STATE";
    // The address whose certificate is good and where Dovecot refuses a
    // plain-text login before STLS (a login from 127.0.0.1 to 127.0.0.1 it
    // would take as secure).
    static constexpr const char* kGoodHost = "127.0.0.2";

    // Reads what dovecot.sh wrote into stateDir; false, with the reason in
    // error, when no TLS instance was started there.
    bool Load(const std::string& stateDir, std::string& error);
    // Load with the directory named by kStateVariable.
    bool LoadFromEnvironment(std::string& error);

    // The address that shows the certificate name (see dovecot.sh's
    // TLS_HOSTS); empty when none does.
    std::string HostShowing(const std::string& certificate) const;
    // The SHA-256 fingerprint of a certificate as openssl printed it.
    std::string Fingerprint(const std::string& certificate) const;

    const CPrivateDovecot& Mail() const { return m_dovecot; }
    int StlsPort() const { return m_dovecot.Port(); }
    int TlsPort() const { return m_nTlsPort; }
    const std::string& CertDir() const { return m_strCertDir; }

private:
    CPrivateDovecot m_dovecot;
    std::string m_strStateDir;
    int m_nTlsPort = 0;
    std::string m_strCertDir;
};
