// What pipelining POP3 commands buys on a distant server: the check of the
// check benchmark's mailbox (bench/run_check_bench.sh seeds the same one)
// with pipelining on and off, through a relay that delays every chunk by
// 25 ms each way (a 50 ms round trip), and at loopback speed.
//
//   pipeline_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]
//       refills the private Dovecot's mailbox with the sample mailbox
//   pipeline_bench run STATE_DIR [ROUNDS [DELAY_MS]]
//       writes a temporary program folder with the check benchmark's two
//       accounts (CCheckBenchHome: 50 rules and three lists reading every
//       body; 50 rules reading the header alone), then times quiet checks
//       of each, every one in a child process of its own:
//         - through a relay delaying DELAY_MS (default 25) each way, with
//           pipelining on (Dovecot lists PIPELINING) ROUNDS times, and off
//           (the relay drops the line PIPELINING from CAPA) once, since one
//           command at a time costs a round trip per message;
//         - through a relay without delay, on and off, ROUNDS times each:
//           the same path, pipelining the only difference;
//         - straight to Dovecot (pipelining on), ROUNDS times.
//       The rules select nothing: each check must list every message and
//       delete none. The report gives the medians against the targets
//       (header-only at most 1.5 s and every body at most 6 s with the
//       delay; on no slower than off without it); it exits 0 whether or not
//       they are met, and non-zero only when something failed.

#include "bench/CheckBenchHome.h"
#include "bench/CheckNoteCounter.h"
#include "bench/ChildMeasure.h"
#include "bench/SampleMailbox.h"
#include "engine/CheckScheduler.h"
#include "engine/MemoryMessageList.h"
#include "engine/WorkerPool.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/PrivateDovecot.h"
#include "tests/support/LatencyRelay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "pipeline_bench";
constexpr int kDefaultRounds = 3;
constexpr int kDefaultDelayMs = 25;
constexpr double kHeaderTargetSeconds = 1.5;
constexpr double kBodyTargetSeconds = 6.0;
// Where the two accounts stand in the accounts database.
constexpr std::size_t kBodyAccount = 0;
constexpr std::size_t kHeaderAccount = 1;

// One quiet check of the account at position, connecting to port: queued as
// the minute timer queues a due account, on a pool of one worker.
RunResult RunCheck(std::size_t position, std::uint16_t port)
{
    RunResult result;
    CAccountList accounts;
    std::string error;
    if (!TransferAccounts(accounts, DB_LOAD, error) || accounts.size() <= position) {
        SetError(result, "cannot load the accounts: " + error);
        return result;
    }
    CAccount& account = *accounts[position];
    account.m_nPort = port;
    CCheckNoteCounter notes;
    CMemoryMessageList list;
    CWorkerPool pool;
    if (!pool.Create(1)) {
        SetError(result, "cannot start the worker pool");
        return result;
    }
    CCheckScheduler scheduler(pool, notes, accounts, &list);
    scheduler.SetSubmitPause(0);
    const auto start = std::chrono::steady_clock::now();
    scheduler.SubmitJob(&list, nullptr, &account, true);
    pool.WaitUntilIdle();
    result.seconds = Since(start);
    pool.Shutdown();
    result.messages = notes.ListedMessages();
    if (!notes.FirstMessage().empty())
        SetError(result, "the check showed a message: " + notes.FirstMessage());
    else if (notes.LogLines() != 0 || notes.DeletedMessages() != 0)
        SetError(result, "the check selected or deleted messages; the rules must select none");
    else if (static_cast<long>(account.m_nMessageCount) != notes.ListedMessages())
        SetError(result, "the check kept " + std::to_string(account.m_nMessageCount) + " of " +
                             std::to_string(notes.ListedMessages()) + " messages");
    return result;
}

// The median seconds of rounds checks; negative when one failed.
double Time(std::size_t position, std::uint16_t port, int rounds, long expected)
{
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        Measured measured;
        if (!MeasureInChild([&] { return RunCheck(position, port); }, kProgram, measured))
            return -1;
        if (measured.result.messages != expected) {
            std::fprintf(stderr, "%s: a check listed %lld messages, not %ld\n", kProgram,
                         static_cast<long long>(measured.result.messages), expected);
            return -1;
        }
        seconds.push_back(measured.result.seconds);
    }
    return Median(seconds);
}

struct Figures
{
    double delayedOn = 0;
    double delayedOff = 0;
    double loopbackOn = 0;
    double loopbackOff = 0;
    double direct = 0;

    bool Failed() const { return delayedOn < 0 || delayedOff < 0 || loopbackOn < 0 || loopbackOff < 0 || direct < 0; }
};

Figures Measure(std::size_t position, int rounds, long expected, const CPrivateDovecot& dovecot, int delayMs)
{
    const auto port = static_cast<std::uint16_t>(dovecot.Port());
    CLatencyRelay delayedOn(port, delayMs);
    CLatencyRelay delayedOff(port, delayMs, true);
    CLatencyRelay loopbackOn(port, 0);
    CLatencyRelay loopbackOff(port, 0, true);
    Figures figures;
    figures.delayedOn = Time(position, delayedOn.Port(), rounds, expected);
    figures.delayedOff = Time(position, delayedOff.Port(), 1, expected);
    figures.loopbackOn = Time(position, loopbackOn.Port(), rounds, expected);
    figures.loopbackOff = Time(position, loopbackOff.Port(), rounds, expected);
    figures.direct = Time(position, port, rounds, expected);
    if (delayedOff.HiddenLines() == 0 || loopbackOff.HiddenLines() == 0) {
        std::fprintf(stderr, "%s: the relay saw no PIPELINING line to hide: the server does not list it\n", kProgram);
        figures.direct = -1;
    }
    return figures;
}

void Print(const char* title, const Figures& figures, double target, int delayMs, int rounds)
{
    std::printf("\n%s\n", title);
    std::printf("  relay %d ms each way, pipelining on  (median of %d): %7.3f s   target <= %.1f s: %s\n", delayMs,
                rounds, figures.delayedOn, target, figures.delayedOn <= target ? "met" : "NOT MET");
    std::printf("  relay %d ms each way, pipelining off (one run)     : %7.3f s   (%.1f times as long)\n", delayMs,
                figures.delayedOff, figures.delayedOff / figures.delayedOn);
    std::printf("  relay without delay,  pipelining on  (median of %d): %7.3f s\n", rounds, figures.loopbackOn);
    std::printf("  relay without delay,  pipelining off (median of %d): %7.3f s   on/off %.2f, target <= 1.00: %s\n",
                rounds, figures.loopbackOff, figures.loopbackOn / figures.loopbackOff,
                figures.loopbackOn <= figures.loopbackOff ? "met" : "NOT MET");
    std::printf("  straight to Dovecot,  pipelining on  (median of %d): %7.3f s\n", rounds, figures.direct);
    std::fflush(stdout);
}

// The mailbox's message count as STAT gives it; negative on failure.
long CountMessages(const CPrivateDovecot& dovecot)
{
    CPop3Session session;
    int count = 0;
    int octets = 0;
    if (!session.Open(dovecot.Host(), dovecot.User(), dovecot.Password(), static_cast<std::uint16_t>(dovecot.Port())) ||
        !session.Stat(count, octets))
        return -1;
    std::printf("Mailbox: %d messages, %.1f MiB\n", count, octets / (1024.0 * 1024.0));
    return count;
}

int Run(const std::string& stateDir, int rounds, int delayMs)
{
    CPrivateDovecot dovecot;
    std::string error;
    if (!dovecot.Load(stateDir, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    const long count = CountMessages(dovecot);
    if (count <= 0) {
        std::fprintf(stderr, "%s: the mailbox is empty or cannot be read; seed it first\n", kProgram);
        return 1;
    }
    CCheckBenchHome home;
    if (!home.Create(dovecot, error) || !home.AddHeaderOnlyAccount(dovecot, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    const Figures header = Measure(kHeaderAccount, rounds, count, dovecot, delayMs);
    if (header.Failed())
        return 1;
    Print("Rules reading the header alone:", header, kHeaderTargetSeconds, delayMs, rounds);
    const Figures body = Measure(kBodyAccount, rounds, count, dovecot, delayMs);
    if (body.Failed())
        return 1;
    Print("Rules and lists reading every body:", body, kBodyTargetSeconds, delayMs, rounds);
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: pipeline_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
                         "       pipeline_bench run STATE_DIR [ROUNDS [DELAY_MS]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    const std::string stateDir = argv[2];
    if (mode == "seed") {
        int count = 0;
        std::size_t average = 0;
        if (!ReadSeedArguments(argc, argv, count, average))
            return Usage();
        return SeedSampleMailbox(kProgram, stateDir, count, average);
    }
    if (mode == "run" && argc <= 5) {
        const int rounds = argc > 3 ? std::atoi(argv[3]) : kDefaultRounds;
        const int delayMs = argc > 4 ? std::atoi(argv[4]) : kDefaultDelayMs;
        if (rounds < 1 || delayMs < 0)
            return Usage();
        return Run(stateDir, rounds, delayMs);
    }
    return Usage();
}
