/*
 * Stores each account's accepted certificate fingerprint in its own pin file in the data folder,
 * named by GetCertificatePinPath. SaveCertificatePin normalizes the fingerprint and writes it,
 * LoadCertificatePin reads it back, and RemoveCertificatePin deletes it. GetAccountSecurity pairs
 * the loaded pin with the account's security mode.
 */
#include "storage/CertificatePin.h"

#include "storage/Account.h"
#include "storage/Folders.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr std::size_t kNameDigits = 8;
constexpr const char* kLineEnd = "\r\n";

} // namespace

std::string GetCertificatePinPath(std::uint32_t accountId)
{
    // Zero-padded, and a longer number keeps its last digits, as list files do.
    const std::string digits = std::string(kNameDigits, '0') + std::to_string(accountId);
    // Account 5 gives "000000005", which is cut to "00000005"; account 123456789 keeps "23456789".
    return GetDataFolder() + digits.substr(digits.size() - kNameDigits) + kPinExtension;
}

std::string LoadCertificatePin(std::uint32_t accountId)
{
    const std::string path = GetCertificatePinPath(accountId);
    std::error_code failure;
    // Only a confirmed absence returns the empty text. When the existence check itself fails,
    // reading goes ahead and finds no fingerprint, so the unreadable marker is returned instead of
    // "no pin".
    if (!std::filesystem::exists(path, failure) && !failure)
        return {};
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    const std::string fingerprint = NormalizeFingerprint(line);
    return fingerprint.empty() ? "unreadable (" + path + ")" : fingerprint;
}

bool SaveCertificatePin(std::uint32_t accountId, const std::string& fingerprint, std::string& error)
{
    const std::string normalized = NormalizeFingerprint(fingerprint);
    if (normalized.empty()) {
        error = "Not a SHA-256 fingerprint: " + fingerprint;
        return false;
    }
    const std::string path = GetCertificatePinPath(accountId);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << normalized << kLineEnd;
    // Closing flushes the buffer first, so the state test below also catches a failed final write.
    file.close();
    if (!file) {
        error = "Cannot write " + path;
        return false;
    }
    return true;
}

bool RemoveCertificatePin(std::uint32_t accountId, std::string& error)
{
    const std::string path = GetCertificatePinPath(accountId);
    std::error_code failure;
    // A missing file sets no error code, so removing an absent pin succeeds.
    std::filesystem::remove(path, failure);
    if (failure) {
        error = "Cannot remove " + path + ": " + failure.message();
        return false;
    }
    return true;
}

CConnectionSecurity GetAccountSecurity(const CAccount& account)
{
    const EConnectionSecurity mode = account.GetSecurity();
    if (mode == EConnectionSecurity::None)
        return {};
    return {mode, LoadCertificatePin(account.m_nAccountId)};
}
