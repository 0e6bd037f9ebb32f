/*
 * Maps connection security modes to the names a drop-down shows and to their usual POP3 ports. It
 * also brings a SHA-256 fingerprint, written in any common form, into the one form that is stored.
 */
#include "platform/ConnectionSecurity.h"

#include <cctype>

namespace {

constexpr std::size_t kSha256Bytes = 32;

} // namespace

const char* GetSecurityName(EConnectionSecurity mode)
{
    switch (mode) {
    case EConnectionSecurity::Stls:
        return "STLS";
    case EConnectionSecurity::ImplicitTls:
        return "SSL/TLS";
    case EConnectionSecurity::None:
        break;
    }
    // A value outside the named modes also falls through the switch and shows as "None".
    return "None";
}

std::uint16_t GetDefaultPort(EConnectionSecurity mode)
{
    return mode == EConnectionSecurity::ImplicitTls ? kImplicitTlsPop3Port : kPlainPop3Port;
}

std::uint32_t ProposePort(EConnectionSecurity mode, std::uint32_t currentPort)
{
    // Only a port that is the usual port of some mode is replaced. For example, switching to
    // SSL/TLS turns 110 into 995 but leaves 2110 as it is.
    if (currentPort == kPlainPop3Port || currentPort == kImplicitTlsPop3Port)
        return GetDefaultPort(mode);
    return currentPort;
}

std::string NormalizeFingerprint(const std::string& text)
{
    std::string digits;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Colons and white space may appear anywhere and are skipped; any other character rejects
        // the whole text.
        if (std::isxdigit(byte))
            digits += static_cast<char>(std::toupper(byte));
        else if (c != ':' && !std::isspace(byte))
            return {};
    }
    // 32 bytes are 64 hex digits, and any other count gives empty.
    if (digits.size() != 2 * kSha256Bytes)
        return {};
    std::string result;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (i != 0)
            result += ':';
        result.append(digits, i, 2);
    }
    return result;
}
