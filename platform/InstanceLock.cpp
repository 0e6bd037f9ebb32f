/*
 * Keeps one process per user by holding an exclusive flock on a per-user file. The lock lasts as
 * long as the open descriptor, which the destructor closes.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::string CInstanceLock::LockPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/" + kInstanceName + ".lock";
    // Without a runtime folder, one lock file per user in the shared
    // temporary folder.
    return "/tmp/" + std::string(kInstanceName) + "-" + std::to_string(getuid()) + ".lock";
}

bool CInstanceLock::Acquire()
{
    // A second call keeps the lock already held.
    if (m_fd >= 0)
        return true;
    const std::string path = LockPath();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_strError = "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB fails at once when the lock is held. m_strError is left unchanged here.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
