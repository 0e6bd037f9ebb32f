#pragma once

#include <cstdint>
#include <string>
#include <utility>

// How a POP3 connection is protected.
enum class EConnectionSecurity : std::uint8_t {
    None,        // plain TCP, everything (the password too) readable on the way
    Stls,        // plain connection upgraded with STLS before USER (RFC 2595)
    ImplicitTls, // TLS from the first byte, usually on port 995 (RFC 8314)
};

// What a connection needs to know beyond host and port: the protection, and
// for a server whose certificate the user has accepted by hand, that
// certificate's SHA-256 fingerprint (empty when none was accepted).
struct CConnectionSecurity
{
    CConnectionSecurity() = default;
    // Implicit on purpose: a mode alone is a complete setting.
    CConnectionSecurity(EConnectionSecurity mode, std::string pinnedFingerprint = {})
        : m_eMode(mode), m_strPinnedFingerprint(std::move(pinnedFingerprint))
    {
    }

    EConnectionSecurity m_eMode = EConnectionSecurity::None;
    std::string m_strPinnedFingerprint;
};

inline constexpr std::uint16_t kPlainPop3Port = 110;
inline constexpr std::uint16_t kImplicitTlsPop3Port = 995;

// The name a drop-down shows for a mode: "None", "STLS", "SSL/TLS".
const char* GetSecurityName(EConnectionSecurity mode);
// The usual port of a mode: 995 for implicit TLS, 110 otherwise.
std::uint16_t GetDefaultPort(EConnectionSecurity mode);
// The port a dialog proposes when the user picks mode while the port field
// holds currentPort: the mode's usual port when currentPort is the usual
// port of another mode, currentPort unchanged otherwise.
std::uint32_t ProposePort(EConnectionSecurity mode, std::uint32_t currentPort);
// A SHA-256 fingerprint in the one form the program stores and shows: 32
// bytes as upper-case hex pairs joined by colons ("AB:CD:..."). Accepts hex
// in either case, with or without colons or blanks; empty when text is not
// exactly 32 bytes of hex.
std::string NormalizeFingerprint(const std::string& text);
