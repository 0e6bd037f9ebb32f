/*
 * Reads the connection details that dovecot.sh left as one-line files in a state directory,
 * refills that login's Maildir with given message texts, and counts the messages whose Maildir
 * names carry the Seen flag. Load, or LoadFromEnvironment, which finds the directory through
 * kStateVariable, must succeed before Seed or CountSeen, since both use the Maildir path read
 * there and Seed also hands files to the uid and gid read there. Each failure comes back as false
 * with a sentence in error, and the first failing step stops the rest.
 */
#include "tests/dovecot/PrivateDovecot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Maildir names start with the delivery time in seconds; Dovecot gives new
// files their UIDs in the order of that time, so consecutive seconds fix the
// POP3 order. The names carry no size fields: Dovecot measures the files.
constexpr long kFirstDeliveryTime = 1700000000;

// Takes only the first line of the file. A missing file, a read failure and an empty first line
// all report the same start hint, so callers never see an empty value.
bool ReadValue(const fs::path& file, std::string& value, std::string& error)
{
    std::ifstream in(file);
    if (!in || !std::getline(in, value) || value.empty()) {
        error = "cannot read " + file.string() + " (was the instance started with dovecot.sh start?)";
        return false;
    }
    return true;
}

bool ReadNumber(const fs::path& file, unsigned long& number, std::string& error)
{
    std::string text;
    if (!ReadValue(file, text, error))
        return false;
    // The end pointer and errno reject text with no digits, trailing characters and out-of-range
    // values: "110x" leaves end at 'x' and fails, while "110" leaves end at the terminator and
    // passes.
    char* end = nullptr;
    errno = 0;
    number = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        error = "not a number in " + file.string() + ": " + text;
        return false;
    }
    return true;
}

std::string SystemError(const std::string& what, const fs::path& path)
{
    // Reads errno as it is now, so it must be called right after the failing system call, before
    // anything else can change errno.
    return what + " " + path.string() + ": " + std::strerror(errno);
}

bool OwnAndProtect(const fs::path& path, unsigned uid, unsigned gid, mode_t mode, std::string& error)
{
    // The test process creates these paths, so chown hands them to the uid and gid read from
    // mail_uid and mail_gid, and chmod then restricts access to that owner.
    if (::chown(path.c_str(), uid, gid) != 0) {
        error = SystemError("cannot chown (seeding needs root)", path);
        return false;
    }
    if (::chmod(path.c_str(), mode) != 0) {
        error = SystemError("cannot chmod", path);
        return false;
    }
    return true;
}

} // namespace

bool CPrivateDovecot::Load(const std::string& stateDir, std::string& error)
{
    const fs::path dir(stateDir);
    unsigned long port = 0;
    unsigned long uid = 0;
    unsigned long gid = 0;
    // Short-circuits on the first missing or bad file, with error naming that file. Members filled
    // by earlier reads keep their new values even when a later read fails.
    if (!ReadNumber(dir / "port", port, error) || !ReadValue(dir / "user", m_strUser, error) ||
        !ReadValue(dir / "password", m_strPassword, error) || !ReadValue(dir / "maildir", m_strMaildir, error) ||
        !ReadNumber(dir / "mail_uid", uid, error) || !ReadNumber(dir / "mail_gid", gid, error))
        return false;
    // A port of 0 passes ReadNumber but is refused here, as is anything above 65535. The uid and
    // gid get no range check and are narrowed to unsigned.
    if (port == 0 || port > 65535) {
        error = "bad port in " + (dir / "port").string();
        return false;
    }
    m_nPort = static_cast<int>(port);
    m_nMailUid = static_cast<unsigned>(uid);
    m_nMailGid = static_cast<unsigned>(gid);
    return true;
}

bool CPrivateDovecot::LoadFromEnvironment(std::string& error)
{
    const char* stateDir = std::getenv(kStateVariable);
    // An empty value is treated like an unset one.
    if (stateDir == nullptr || *stateDir == '\0') {
        error = std::string(kStateVariable) + " is not set: start an instance with tests/dovecot/dovecot.sh start DIR "
                                              "and set it to DIR (CTest does both)";
        return false;
    }
    return Load(stateDir, error);
}

bool CPrivateDovecot::Seed(const std::vector<std::string>& messages, std::string& error) const
{
    const fs::path maildir(m_strMaildir);
    std::error_code failure;
    // The error_code overload keeps a missing or unreadable path from throwing; both cases report
    // no Maildir.
    if (!fs::is_directory(maildir, failure)) {
        error = "no Maildir at " + maildir.string();
        return false;
    }
    // Everything below the Maildir goes: messages read or not, and Dovecot's
    // own files (dovecot-uidlist, dovecot.index*, dovecot-uidvalidity*),
    // which would otherwise remember the messages of an earlier seeding.
    std::vector<fs::path> old;
    // Paths are collected first and removed afterwards, so nothing is deleted while the directory
    // iterator is still walking the directory.
    for (const auto& entry : fs::directory_iterator(maildir, failure))
        old.push_back(entry.path());
    if (failure) {
        error = "cannot list " + maildir.string() + ": " + failure.message();
        return false;
    }
    for (const auto& path : old) {
        fs::remove_all(path, failure);
        if (failure) {
            error = "cannot remove " + path.string() + ": " + failure.message();
            return false;
        }
    }
    // After the wipe each subdirectory must be newly made; create_directory returns false for one
    // that already exists, and that also aborts.
    for (const char* sub : {"cur", "new", "tmp"}) {
        const fs::path dir = maildir / sub;
        if (!fs::create_directory(dir, failure)) {
            error = "cannot create " + dir.string() + ": " + failure.message();
            return false;
        }
        if (!OwnAndProtect(dir, m_nMailUid, m_nMailGid, 0700, error))
            return false;
    }

    // Delivered the Maildir way: written under tmp/, then moved into new/.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        std::ostringstream name;
        // For example, the third message (i = 2) from process 4321 gets the name
        // 1700000002.M2P4321.zolvane: the seconds prefix sets the order, and i with the pid keeps
        // names unique.
        name << (kFirstDeliveryTime + static_cast<long>(i)) << ".M" << i << "P" << ::getpid() << ".zolvane";
        const fs::path written = maildir / "tmp" / name.str();
        {
            std::ofstream out(written, std::ios::binary | std::ios::trunc);
            out.write(messages[i].data(), static_cast<std::streamsize>(messages[i].size()));
            // Closing before the check makes a failure to flush on close show up in the stream
            // state.
            out.close();
            if (!out) {
                error = "cannot write " + written.string();
                return false;
            }
        }
        if (!OwnAndProtect(written, m_nMailUid, m_nMailGid, 0600, error))
            return false;
        // Renaming within the same Maildir makes the message appear in new/ in one step, complete.
        fs::rename(written, maildir / "new" / name.str(), failure);
        if (failure) {
            error = "cannot deliver " + written.string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

std::size_t CPrivateDovecot::CountSeen() const
{
    std::size_t seen = 0;
    std::error_code failure;
    for (const char* sub : {"cur", "new"}) {
        // With the error_code overload, a missing cur or new directory adds nothing to the count
        // instead of throwing.
        for (const auto& entry : fs::directory_iterator(fs::path(m_strMaildir) / sub, failure)) {
            // "unique:2,FLAGS", the flags being letters in ASCII order.
            const std::string name = entry.path().filename().string();
            // For a name ending in ":2,RS", S is found after the three characters of ":2,", so it
            // counts. A name without ":2," is never counted.
            const auto info = name.rfind(":2,");
            if (info != std::string::npos && name.find('S', info + 3) != std::string::npos)
                ++seen;
        }
    }
    return seen;
}
