/*
 * Reads the facts that dovecot.sh leaves in a TLS instance's state directory. The plain instance's
 * data goes through CPrivateDovecot; then come the implicit-TLS port, the certificate directory,
 * an address-to-certificate table and one fingerprint file per certificate. Load must succeed
 * before HostShowing or Fingerprint is used, since both build their paths from the directories it
 * stores.
 */
#include "tests/dovecot/TlsDovecot.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A missing or unreadable file gives an empty string, not an error, so callers must check the
// result.
std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

bool CTlsDovecot::LoadFromEnvironment(std::string& error)
{
    const char* stateDir = std::getenv(kStateVariable);
    // An empty value counts as unset.
    if (stateDir == nullptr || *stateDir == '\0') {
        error = std::string(kStateVariable) + " is not set: start an instance with tests/dovecot/dovecot.sh start DIR "
                                              "--tls CERT_DIR and set it to DIR (CTest does both)";
        return false;
    }
    return Load(stateDir, error);
}

bool CTlsDovecot::Load(const std::string& stateDir, std::string& error)
{
    m_strStateDir = stateDir;
    if (!m_dovecot.Load(m_strStateDir, error))
        return false;
    // atoi gives 0 for a missing file or for text that is not a number, so the range check below
    // catches both; a file holding "9995" gives 9995.
    m_nTlsPort = std::atoi(FirstLine(m_strStateDir + "/tls_port").c_str());
    m_strCertDir = FirstLine(m_strStateDir + "/cert_dir");
    // On failure, the plain-instance data loaded into m_dovecot above stays in place.
    if (m_nTlsPort <= 0 || m_nTlsPort > 65535 || m_strCertDir.empty()) {
        error = "no TLS facts in " + m_strStateDir + " (was it started with --tls?)";
        return false;
    }
    return true;
}

std::string CTlsDovecot::HostShowing(const std::string& certificate) const
{
    std::ifstream file(m_strStateDir + "/tls_hosts");
    std::string line;
    // Each line holds an address and a certificate name separated by whitespace, and the first
    // matching line wins; a line with fewer than two fields fails the extraction and is skipped.
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string address;
        std::string name;
        if (fields >> address >> name && name == certificate)
            return address;
    }
    return {};
}

std::string CTlsDovecot::Fingerprint(const std::string& certificate) const
{
    // Reads CERT_DIR/NAME.sha256, so an unknown name gives an empty string.
    return FirstLine(m_strCertDir + "/" + certificate + ".sha256");
}
