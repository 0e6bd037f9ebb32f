// How fast, and in how much memory, CMailbox fetches a whole mailbox from a
// real POP3 server, next to the least a client can do for the same result.
//
//   mailbox_fetch_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]
//       refills the private Dovecot's mailbox (see tests/dovecot/dovecot.sh)
//       with COUNT realistic messages of about AVERAGE_OCTETS each
//   mailbox_fetch_bench run STATE_DIR [ROUNDS]
//       measures, ROUNDS times each and alternating:
//       (b) a plain blocking-socket loop: USER, PASS, STAT, LIST, then TOP n 0
//           and RETR n for every message, each reply read up to its
//           terminator into a buffer that is kept, then QUIT;
//       (a) CMailbox: Connect, FetchAllHeaders(0) (all headers and bodies),
//           Disconnect.
//
// Each run happens in a child process of its own, so that the peak resident
// size the kernel reports for that child (ru_maxrss through wait4) belongs
// to that run alone. The report gives the median wall times, their ratio and
// the peak sizes against their targets; it exits 0 whether or not the
// targets are met, and non-zero only when something failed.

#include "bench/ChildMeasure.h"
#include "bench/PlainFetch.h"
#include "bench/SampleMailbox.h"
#include "mail/Mailbox.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "mailbox_fetch_bench";
constexpr int kDefaultRounds = 7;
constexpr double kRatioTarget = 1.2;
constexpr double kRssFactorTarget = 1.5;
constexpr double kRssSlackMiB = 30.0;

RunResult RunMailbox(const CPrivateDovecot& dovecot)
{
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    CMailbox mailbox;
    mailbox.SetServer(dovecot.Host(), dovecot.User(), dovecot.Password(), dovecot.Port(), nullptr, nullptr);
    if (!mailbox.Connect()) {
        SetError(result, "CMailbox::Connect failed: " + mailbox.GetError());
        return result;
    }
    mailbox.FetchAllHeaders(CFetchMode::kWithBodies);
    for (const auto& header : mailbox.GetHeaders()) {
        if (!header->m_text.HasText()) {
            SetError(result, "CMailbox fetched no text for message " + std::to_string(header->m_nIndex + 1));
            break;
        }
        ++result.messages;
        result.octets += static_cast<std::int64_t>(header->m_text.GetText().size());
    }
    mailbox.Disconnect();
    result.seconds = Since(start);
    return result;
}

int Run(const std::string& stateDir, int rounds)
{
    CPrivateDovecot dovecot;
    std::string error;
    if (!dovecot.Load(stateDir, error)) {
        std::fprintf(stderr, "mailbox_fetch_bench: %s\n", error.c_str());
        return 1;
    }
    long count = 0;
    long long octets = 0;
    if (!QueryMailboxSize(dovecot, count, octets, error)) {
        std::fprintf(stderr, "mailbox_fetch_bench: %s\n", error.c_str());
        return 1;
    }
    if (count == 0) {
        std::fprintf(stderr, "mailbox_fetch_bench: the mailbox is empty; seed it first\n");
        return 1;
    }
    const double mailboxMiB = static_cast<double>(octets) / (1024.0 * 1024.0);
    std::printf("Mailbox fetch benchmark, Dovecot on %s:%d\n", dovecot.Host().c_str(), dovecot.Port());
    std::printf("mailbox: %ld messages, %lld octets (%.1f MiB), %.1f KiB per message on average\n", count, octets,
                mailboxMiB, static_cast<double>(octets) / 1024.0 / static_cast<double>(count));
    std::printf("(a) CMailbox: Connect + FetchAllHeaders(0) + Disconnect\n");
    std::printf("(b) plain socket loop: USER, PASS, STAT, LIST, TOP n 0 + RETR n per message, QUIT\n");

    // One unmeasured run of each first, so that both find Dovecot's index
    // built and the messages in the page cache.
    Measured warmB;
    Measured warmA;
    const auto rawLoop = [&dovecot] { return RunRawLoop(dovecot); };
    const auto mailbox = [&dovecot] { return RunMailbox(dovecot); };
    if (!MeasureInChild(rawLoop, kProgram, warmB) || !MeasureInChild(mailbox, kProgram, warmA))
        return 1;
    std::printf("warm-up (not counted): (b) %.3f s, (a) %.3f s\n", warmB.result.seconds, warmA.result.seconds);
    if (warmA.result.messages != count || warmB.result.messages != count ||
        warmA.result.octets != warmB.result.octets) {
        std::fprintf(stderr,
                     "mailbox_fetch_bench: the variants disagree: (a) %lld messages / %lld octets, "
                     "(b) %lld messages / %lld octets, STAT %ld messages\n",
                     static_cast<long long>(warmA.result.messages), static_cast<long long>(warmA.result.octets),
                     static_cast<long long>(warmB.result.messages), static_cast<long long>(warmB.result.octets), count);
        return 1;
    }

    std::vector<double> timesA;
    std::vector<double> timesB;
    double peakA = 0;
    double peakB = 0;
    for (int round = 1; round <= rounds; ++round) {
        Measured b;
        Measured a;
        if (!MeasureInChild(rawLoop, kProgram, b) || !MeasureInChild(mailbox, kProgram, a))
            return 1;
        if (a.result.messages != count || b.result.messages != count || a.result.octets != b.result.octets) {
            std::fprintf(stderr, "mailbox_fetch_bench: round %d fetched different texts\n", round);
            return 1;
        }
        timesA.push_back(a.result.seconds);
        timesB.push_back(b.result.seconds);
        peakA = std::max(peakA, a.peakMiB);
        peakB = std::max(peakB, b.peakMiB);
        std::printf("round %d/%d: (b) %.3f s, peak RSS %.1f MiB | (a) %.3f s, peak RSS %.1f MiB\n", round, rounds,
                    b.result.seconds, b.peakMiB, a.result.seconds, a.peakMiB);
        std::fflush(stdout);
    }

    const double medianA = Median(timesA);
    const double medianB = Median(timesB);
    const double ratio = medianA / medianB;
    const double rssLimit = kRssFactorTarget * mailboxMiB + kRssSlackMiB;
    std::printf("\nresults over %d rounds (%lld octets of message text fetched per run):\n", rounds,
                static_cast<long long>(warmA.result.octets));
    std::printf("  median wall time (a) CMailbox:   %.3f s\n", medianA);
    std::printf("  median wall time (b) plain loop: %.3f s\n", medianB);
    std::printf("  ratio a/b: %.3f  (target <= %.2f: %s)\n", ratio, kRatioTarget,
                ratio <= kRatioTarget ? "met" : "NOT met");
    std::printf("  peak RSS (a) CMailbox:   %.1f MiB  (target <= %.1f x %.1f MiB + %.0f MiB = %.1f MiB: %s)\n", peakA,
                kRssFactorTarget, mailboxMiB, kRssSlackMiB, rssLimit, peakA <= rssLimit ? "met" : "NOT met");
    std::printf("  peak RSS (b) plain loop: %.1f MiB\n", peakB);
    std::printf("  mailbox size: %.1f MiB in %ld messages\n", mailboxMiB, count);
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: mailbox_fetch_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
                         "       mailbox_fetch_bench run STATE_DIR [ROUNDS]\n");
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
    if (mode == "run" && argc <= 4) {
        const int rounds = argc > 3 ? std::atoi(argv[3]) : kDefaultRounds;
        if (rounds < 1)
            return Usage();
        return Run(stateDir, rounds);
    }
    return Usage();
}
