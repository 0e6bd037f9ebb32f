#pragma once

#include <string>

// The marker that lets only one instance of the program run per user: a
// lock on a file in the user's runtime folder, named after the program's
// instance GUID, held for the life of the process (the system drops it when
// the process ends, however it ends).
class CInstanceLock
{
public:
    static constexpr const char* kInstanceName = "{9C1BF691-1FA7-4c13-ADD9-6AF78BF33344}";

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the lock; false when another instance holds it (or the lock file
    // cannot be opened, with the reason in GetError()).
    bool Acquire();
    const std::string& GetError() const { return m_strError; }
    // $XDG_RUNTIME_DIR (or the temporary folder) + the instance name.
    static std::string LockPath();

private:
    int m_fd = -1;
    std::string m_strError;
};
