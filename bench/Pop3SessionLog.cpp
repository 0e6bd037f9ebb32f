/*
 * Reads the private Dovecot's info log for the logout line of a POP3 session, so a benchmark can
 * check what the server itself counted. Mark remembers the log's size as an offset.
 * TakeListingSession then rereads everything after that offset on each poll until exactly one
 * logout line with a nonzero TOP count shows up. It fails on two or more such lines, on a line it
 * cannot read, or when the wait runs out.
 */
#include "bench/Pop3SessionLog.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view kLoggedOut = "Disconnected: Logged out ";

} // namespace

CPop3SessionLog::CPop3SessionLog(const std::string& stateDir) : m_strPath(stateDir + "/log/dovecot-info.log")
{
}

void CPop3SessionLog::Mark()
{
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(m_strPath, failure);
    // A missing or unreadable log marks offset 0, so the next reading starts at the top of the
    // file.
    m_nMark = failure ? 0 : size;
}

bool CPop3SessionLog::TakeListingSession(Tally& tally, std::string& error) const
{
    // Polls every kPollMilliseconds for up to kWaitMilliseconds. Each pass rereads from the mark,
    // so found is the total seen so far, not just the lines that are new since the last pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    for (;;) {
        const int found = ReadListingSessions(tally, error);
        if (found < 0)
            return false;
        if (found > 1) {
            error = std::to_string(found) + " sessions that listed messages in " + m_strPath + " where one was run";
            return false;
        }
        if (found == 1)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "Dovecot logged no end of the session in " + m_strPath;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
}

int CPop3SessionLog::ReadListingSessions(Tally& tally, std::string& error) const
{
    std::ifstream in(m_strPath, std::ios::binary);
    if (!in) {
        error = "cannot open " + m_strPath;
        return -1;
    }
    in.seekg(static_cast<std::streamoff>(m_nMark));
    int found = 0;
    std::string line;
    // A line still being written has no line end yet, and waits for the
    // next reading.
    while (std::getline(in, line) && !in.eof()) {
        const auto at = line.find(kLoggedOut);
        if (at == std::string::npos)
            continue;
        Tally read;
        // Reads the counts after the marker: "top=1000/204800, retr=1000/52428800" sets top to
        // 1000, retr to 1000 and retrOctets to 52428800, and skips TOP's octet count.
        if (std::sscanf(line.c_str() + at + kLoggedOut.size(), "top=%ld/%*[0-9], retr=%ld/%lld", &read.top, &read.retr,
                        &read.retrOctets) != 3) {
            error = "cannot read the session counts of: " + line;
            return -1;
        }
        if (read.top == 0)
            continue;
        // When there are several listing lines, tally keeps the last one, but the count in found
        // makes the caller fail in that case.
        tally = read;
        ++found;
    }
    return found;
}
