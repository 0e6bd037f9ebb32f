#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// zolvane-check: the checks of the desktop program without its window, for
// cron, timers and scripts. Works on the same Data/ and Logs/ folders.
class CCheckCommand
{
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1; // a check could not connect, or failed
    static constexpr int kExitRefused = 2;
    static constexpr int kExitInterrupted = 130;

    CCheckCommand(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // Parses the arguments and runs; returns the exit status.
    int Run(int argc, char** argv);

private:
    bool Parse(int argc, char** argv);
    int Check();

    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_strHome;
    std::vector<std::uint32_t> m_accountIds;
    bool m_bDryRun = false;
    bool m_bHelp = false;
    bool m_bVersion = false;
};
