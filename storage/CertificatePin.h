#pragma once

#include "platform/ConnectionSecurity.h"

#include <cstdint>
#include <string>

struct CAccount;

// A certificate that the user accepted by hand for one account, because it
// cannot be verified (a self-signed one, say): its SHA-256 fingerprint, in a
// file of the data folder named like the account's list files, the account
// number in its last 8 digits + ".pin" (account 5: "00000005.pin"), holding
// the fingerprint as "AB:CD:..." and CR LF. While the file exists, that
// certificate and no other is accepted for the account: one that differs
// later is refused, even when it would verify. Without the file, only
// certificates that verify are accepted. Nothing else turns a check off.
//
// How the account dialog lets the user accept a certificate:
//  1. Try the connection with ProbeServerCertificate (mail/CertificateProbe.h),
//     given the server, port and security shown in the dialog and the pin
//     the account has now (LoadCertificatePin). It never sends the login.
//  2. When it fails and the certificate's verdict is NotVerified (or
//     PinMismatch), show the error text, which says why, and the
//     certificate's m_strFingerprint, and ask the user.
//  3. Only after the user's explicit OK, SaveCertificatePin(account number,
//     m_strFingerprint). RemoveCertificatePin takes the acceptance back.
// The file is the record of that choice, so the dialog saves it when the
// user accepts, not later with the account.

inline constexpr const char* kPinExtension = ".pin";

// The data folder + the account number in its last 8 digits + ".pin".
std::string GetCertificatePinPath(std::uint32_t accountId);
// The fingerprint accepted for the account, "AB:CD:..."; empty when the
// account has no pin file. A file that holds no fingerprint still counts:
// its text then starts with "unreadable", which no certificate matches.
std::string LoadCertificatePin(std::uint32_t accountId);
// Writes the pin file, replacing any earlier one. False, with the reason in
// error, when fingerprint is not a SHA-256 fingerprint (NormalizeFingerprint)
// or the file cannot be written.
bool SaveCertificatePin(std::uint32_t accountId, const std::string& fingerprint, std::string& error);
// Removes the pin file; true also when there was none. False, with the
// reason in error, when it cannot be removed.
bool RemoveCertificatePin(std::uint32_t accountId, std::string& error);
// What a connection to the account needs: the security its option bits
// select and, for TLS, the fingerprint accepted for it.
CConnectionSecurity GetAccountSecurity(const CAccount& account);
