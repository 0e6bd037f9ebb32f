#pragma once

#include <cstdint>
#include <string>

// What the private Dovecot's POP3 server says about the sessions it served:
// when a session ends with QUIT it logs "Disconnected: Logged out top=T/B,
// retr=R/B, del=D/M, size=S" (Dovecot's default logout format) to the info
// log that dovecot.sh gives it, STATE_DIR/log/dovecot-info.log. The server's
// own count of TOP and RETR commands tells what a client asked for without
// any help from the client.
class CPop3SessionLog
{
public:
    // One session's line.
    struct Tally
    {
        long top = 0;
        long retr = 0;
        long long retrOctets = 0;
    };

    explicit CPop3SessionLog(const std::string& stateDir);

    // Sessions logged before this call no longer count.
    void Mark();
    // Waits, a few seconds at most, for the logout line of the one session
    // since the mark that sent TOP at all, and reads its counts. Sessions
    // that only asked for STAT (top=0) are passed over: their lines may
    // come late, after the next mark. False, with the reason in error, when
    // no such line comes, when there are two, or when it cannot be read.
    bool TakeListingSession(Tally& tally, std::string& error) const;

private:
    static constexpr int kWaitMilliseconds = 5000;
    static constexpr int kPollMilliseconds = 5;

    // The listing sessions' lines after the mark, up to the last whole line.
    int ReadListingSessions(Tally& tally, std::string& error) const;

    std::string m_strPath;
    std::uintmax_t m_nMark = 0;
};
