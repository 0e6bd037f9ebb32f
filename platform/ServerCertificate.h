#pragma once

#include <string>

// What a TLS handshake learned of the server's certificate, kept after the
// connection failed or ended so that a dialog can show it and offer to
// accept the certificate.
struct CServerCertificate
{
    enum class EVerdict {
        Unknown,     // no certificate was seen: plain connection, or the handshake failed before
        Verified,    // a trusted authority vouches for it and it names the server
        Pinned,      // exactly the certificate the user accepted for the account
        NotVerified, // failed the checks (m_strReason says why) and none was accepted for the account
        PinMismatch, // differs from the certificate the user accepted for the account
    };

    EVerdict m_eVerdict = EVerdict::Unknown;
    // SHA-256 of the certificate (DER), "AB:CD:..."; empty when none was seen.
    std::string m_strFingerprint;
    // Why the checks failed, in OpenSSL's words ("certificate has expired");
    // empty when they passed or were not run.
    std::string m_strReason;
};
