/*
 * Runs the headless account check. Run parses the arguments and answers --help or --version at
 * once. Otherwise it blocks the interrupt signals, takes the instance lock, lays out the data home
 * unless this is a dry run, requires the settings file and starts sockets before calling Check.
 * Check loads settings and accounts, resolves every --account number, and drives a scheduler on a
 * pool of one worker that reports to a console receiver. Meanwhile CInterruptWatch turns SIGINT
 * and SIGTERM into a cancel. The exit status comes first from the interrupt flag, then from the
 * receiver's failure counters.
 */
#include "cli/CheckCommand.h"

#include "cli/ConsoleNoteReceiver.h"
#include "engine/CheckScheduler.h"
#include "engine/MemoryMessageList.h"
#include "platform/InstanceLock.h"
#include "platform/SocketApi.h"
#include "storage/Databases.h"
#include "storage/FirstStart.h"
#include "storage/Folders.h"
#include "storage/LogFile.h"
#include "storage/RecordFile.h"
#include "storage/RecordText.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#ifndef ZOLVANE_VERSION
// Used only when the build does not define the version itself.
#define ZOLVANE_VERSION "0.0.0.0"
#endif

namespace {

constexpr const char* kUsage = "Usage: zolvane-check [--home DIR] [--account N]... [--dry-run] [--help] [--version]\n"
                               "\n"
                               "Checks Zolvane's POP3 accounts as \"Check All Accounts\" does, or with\n"
                               "--account only the accounts numbered N, and deletes on the server the\n"
                               "messages that their lists and rules select, one log line per deletion.\n"
                               "\n"
                               "  --home DIR    use DIR/Data and DIR/Logs instead of the usual folders\n"
                               "  --account N   check the account numbered N (may be given more than once)\n"
                               "  --dry-run     connect, list and judge, print what would be deleted;\n"
                               "                delete nothing and write no file\n"
                               "  --help        show this text\n"
                               "  --version     show the version\n"
                               "\n"
                               "The usual folders are Data/ and Logs/ beside the program when its folder\n"
                               "holds a Data folder, else those in $XDG_DATA_HOME/zolvane (by default\n"
                               "~/.local/share/zolvane), which the first run lays out (not a dry run).\n"
                               "\n"
                               "Exit status: 0 every check connected and succeeded, 1 a check could not\n"
                               "connect or failed, 2 refused to start, 130 interrupted.\n";

// Only 1 to 10 decimal digits reach stoull, so it cannot throw. "4294967296" has 10 digits and
// passes the digit test but fails the range test. Leading zeros are accepted, so "007" gives 7.
bool ParseNumber(const std::string& text, std::uint32_t& number)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::stoull(text);
    if (value > UINT32_MAX)
        return false;
    number = static_cast<std::uint32_t>(value);
    return true;
}

std::string Title(const CAccount& account)
{
    return CRecordText::Read(account.m_szTitle);
}

// Turns SIGINT and SIGTERM into "Cancel Account Check" for as long as it
// lives; the signals are blocked in every thread and taken here.
class CInterruptWatch
{
public:
    // The watcher thread starts in the body, once every member is initialized. It inherits the
    // signal mask of the thread that constructs it, which must already have called BlockSignals.
    explicit CInterruptWatch(CCheckScheduler& scheduler) : m_scheduler(scheduler)
    {
        m_thread = std::thread([this] { Watch(); });
    }
    ~CInterruptWatch()
    {
        // SIGUSR1 is in the set that Watch waits on, so it wakes sigwait and ends the loop;
        // without it, join would wait forever.
        pthread_kill(m_thread.native_handle(), SIGUSR1);
        m_thread.join();
    }
    // Must run in the main thread before any other thread exists, because new threads inherit the
    // mask. SIGINT and SIGTERM then stay pending until sigwait takes them instead of ending the
    // process.
    static void BlockSignals()
    {
        sigset_t set = Signals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
    bool Interrupted() const { return m_bInterrupted; }

private:
    static sigset_t Signals()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGUSR1);
        return set;
    }
    void Watch()
    {
        const sigset_t set = Signals();
        for (;;) {
            int signal = 0;
            // A failed sigwait or the destructor's SIGUSR1 ends the watch. Every other signal,
            // including a repeated Ctrl-C, sets the flag and cancels again.
            if (sigwait(&set, &signal) != 0 || signal == SIGUSR1)
                return;
            m_bInterrupted = true;
            m_scheduler.Cancel();
        }
    }

    CCheckScheduler& m_scheduler;
    // Atomic because the main thread reads it while the watcher thread writes it.
    std::atomic<bool> m_bInterrupted{false};
    std::thread m_thread;
};

} // namespace

int CCheckCommand::Run(int argc, char** argv)
{
    if (!Parse(argc, argv)) {
        m_err << kUsage;
        return kExitRefused;
    }
    if (m_bHelp) {
        m_out << kUsage;
        return kExitOk;
    }
    if (m_bVersion) {
        m_out << "zolvane-check " << ZOLVANE_VERSION << "\n";
        return kExitOk;
    }
    // Done before the worker pool or the watcher thread is created, so every thread carries the
    // blocked mask.
    CInterruptWatch::BlockSignals();
    if (!m_strHome.empty())
        SetProgramFolder(m_strHome);
    CInstanceLock instance;
    if (!instance.Acquire()) {
        m_err << (instance.GetError().empty() ? "Zolvane is already running" : instance.GetError()) << "\n";
        return kExitRefused;
    }
    // A dry run writes no file, so it lays nothing out either.
    std::string error;
    // A dry run on a home that was never laid out stops at the settings check below.
    if (!m_bDryRun && !LayOutUserDataHome(error)) {
        m_err << error << "\n";
        return kExitRefused;
    }
    if (!FileExists(GetDataFolder() + kSettingsFileName)) {
        m_err << "Problem opening Database. Please check your Data folder\n";
        return kExitRefused;
    }
    if (!CSocketApi::Init()) {
        m_err << "Windows sockets initialization failed.\n";
        return kExitRefused;
    }
    return Check();
}

bool CCheckCommand::Parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // "--home" or "--account" as the last argument has no value and falls through to "Unknown
        // argument".
        const bool hasValue = i + 1 < argc;
        if (argument == "--help") {
            m_bHelp = true;
        } else if (argument == "--version") {
            m_bVersion = true;
        } else if (argument == "--dry-run") {
            m_bDryRun = true;
        } else if (argument == "--home" && hasValue) {
            m_strHome = argv[++i];
        } else if (argument.rfind("--home=", 0) == 0) {
            // Seven is the length of "--home=". A bare "--home=" leaves the home empty, which Run
            // treats as not given.
            m_strHome = argument.substr(7);
        } else if (argument == "--account" && hasValue) {
            std::uint32_t number = 0;
            if (!ParseNumber(argv[++i], number)) {
                m_err << "Not an account number: " << argv[i] << "\n";
                return false;
            }
            // A number given twice is kept twice, so that account is queued twice below.
            m_accountIds.push_back(number);
        } else {
            m_err << "Unknown argument: " << argument << "\n";
            return false;
        }
    }
    return true;
}

int CCheckCommand::Check()
{
    std::string error;
    CSettingsList settings;
    // Load failures are reported but not fatal. With no accounts loaded, any --account number is
    // refused below.
    if (!LoadSettings(settings, error))
        m_err << error << "\n";
    CAccountList accounts;
    if (!TransferAccounts(accounts, DB_LOAD, error))
        m_err << error << "\n";
    std::vector<CAccount*> chosen;
    // Every number is resolved before any check is queued, so one unknown number refuses the whole
    // run with nothing checked.
    for (const std::uint32_t id : m_accountIds) {
        CAccount* account = FindAccount(accounts, id);
        if (account == nullptr) {
            m_err << "No account numbered " << id << "\n";
            return kExitRefused;
        }
        chosen.push_back(account);
    }
    // The log is rotated before any check can append deletion lines to it.
    if (!m_bDryRun)
        RotateLogFile(GetLogPath(), kLogRotationLimitKB, CDateTime::Now());

    CConsoleNoteReceiver receiver(accounts, m_out, m_err, isatty(STDERR_FILENO) != 0, m_bDryRun);
    // The desktop program's checks fill its message list; the list kept
    // here lets a check tell a complete fill from one cut short by a cancel.
    CMemoryMessageList list;
    CWorkerPool pool;
    pool.Create(1);
    CCheckScheduler scheduler(pool, receiver, accounts, &list);
    scheduler.SetSubmitPause(0);
    scheduler.SetDryRun(m_bDryRun);
    bool interrupted = false;
    {
        CInterruptWatch watch(scheduler);
        // Without --account, every account is checked as "Check All Accounts" does.
        if (chosen.empty())
            scheduler.CheckAccounts(-1, false);
        for (CAccount* account : chosen) {
            // After an interrupt no further account is queued; the jobs already queued were
            // cancelled by the watcher.
            if (watch.Interrupted())
                break;
            // An account without the rules option is skipped with a note and does not count as a
            // failure.
            if ((account->m_dwOptions & ACCOUNT_USE_RULES) == 0) {
                m_err << "Account " << account->m_nAccountId << " ('" << Title(*account)
                      << "') does not use message deletion rules: skipped\n";
                continue;
            }
            scheduler.CheckAccount(account);
        }
        // The pool is drained inside the block so that the watch stops only after all work is
        // done, and its flag is read before the watch is destroyed.
        pool.WaitUntilIdle();
        pool.Shutdown();
        interrupted = watch.Interrupted();
    }
    receiver.FinishStatusLine();
    if (interrupted)
        return kExitInterrupted;
    // An interrupt outranks failures: an interrupted run exits 130 even if some checks also
    // failed.
    return receiver.FailedConnections() > 0 || receiver.FailedChecks() > 0 ? kExitFailed : kExitOk;
}
