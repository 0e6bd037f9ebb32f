#pragma once

#include "platform/ConnectionSecurity.h"
#include "platform/ServerCertificate.h"

#include <string>

// Tries an account's connection as far as it can be secured, to learn the
// server's certificate before anything is sent: connects to host and port,
// and with implicit TLS or STLS runs the handshake and the certificate
// checks exactly as a check would (security's pinned fingerprint included),
// then ends the session with QUIT. It never sends the login or password.
// True when the connection was made and, unless security is None, secured
// (the certificate verified or is the pinned one). False with the text the
// user would see for a failed connection in error (kConnectFailed of
// CMailbox when the server said nothing). Either way certificate says what
// was learned: verdict NotVerified or PinMismatch with its SHA-256
// fingerprint and reason is what a dialog may offer the user to accept;
// Unknown means the connection failed before a certificate came. Blocks
// for as long as a connect and a few replies take.
bool ProbeServerCertificate(const std::string& host, int port, const CConnectionSecurity& security,
                            CServerCertificate& certificate, std::string& error);
