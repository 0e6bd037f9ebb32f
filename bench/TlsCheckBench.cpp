// What TLS costs a whole account check: the same check of the same mailbox
// on the same private Dovecot, once in plain text and once over implicit
// TLS, in one run.
//
//   tls_check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]
//       refills the mailbox of the TLS Dovecot (dovecot.sh start STATE_DIR
//       --tls CERT_DIR) with COUNT sample messages of about AVERAGE_OCTETS
//   tls_check_bench run STATE_DIR [ROUNDS]
//       writes a temporary program folder whose one account has the check
//       benchmark's rules and lists (CheckBenchHome.h), then measures,
//       ROUNDS times each and alternating, the check as the programs run it
//       (account from the accounts database, a quiet job queued by the
//       scheduler on a pool of one worker, RunCheck with a message list in
//       memory), with the account set to
//       (p) no security, on the plain port, and
//       (t) implicit TLS, on the TLS port, the certificate verified against
//           the test authority (SSL_CERT_FILE must name it).
//
// Both talk to 127.0.0.1, which the certificate names and from which
// Dovecot also takes a plain login. The rules select nothing, so no check
// deletes anything; every round asserts that. Each run happens in a child
// process of its own, so that the peak resident size the kernel reports
// belongs to that run alone, and so does the processor time (user and
// system) that the kernel adds to this process's children: the client's
// own cost, which other work on the machine does not change the way it
// changes wall times. The report gives the median wall times, their ratio,
// the median client processor times and the peak sizes; it exits 0 whether
// or not the target is met, and non-zero only when something failed.

#include "bench/CheckBenchHome.h"
#include "bench/CheckNoteCounter.h"
#include "bench/ChildMeasure.h"
#include "bench/PlainFetch.h"
#include "bench/SampleMailbox.h"
#include "engine/CheckScheduler.h"
#include "engine/MemoryMessageList.h"
#include "engine/WorkerPool.h"
#include "platform/SocketApi.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/TlsDovecot.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "tls_check_bench";
constexpr int kDefaultRounds = 5;
constexpr double kRatioTarget = 1.5;

struct MailboxFacts
{
    long count = 0;
    long long octets = 0;

    double MiB() const { return static_cast<double>(octets) / (1024.0 * 1024.0); }
};

// How one variant reaches the server.
struct Variant
{
    const char* label;
    EConnectionSecurity mode;
    int port;
};

// One check of the program folder's account, reached as variant says.
RunResult RunCheckAs(const Variant& variant, long expectedCount)
{
    RunResult result;
    CAccountList accounts;
    std::string error;
    if (!TransferAccounts(accounts, DB_LOAD, error) || accounts.empty()) {
        SetError(result, "cannot load the account: " + error);
        return result;
    }
    CAccount& account = *accounts.front();
    account.SetSecurity(variant.mode);
    account.m_nPort = static_cast<std::uint32_t>(variant.port);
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
    result.selected = notes.LogLines();
    if (notes.SessionsOpened() != 1 || notes.ListedMessages() != expectedCount)
        SetError(result, std::string("the check ") + variant.label + " listed " +
                             std::to_string(notes.ListedMessages()) + " messages instead of " +
                             std::to_string(expectedCount) + " (did it connect?)");
    else if (notes.LogLines() != 0 || notes.DeletedMessages() != 0)
        SetError(result, "the check selected messages; the rules must select none");
    return result;
}

bool MailboxUnchanged(const CPrivateDovecot& dovecot, const MailboxFacts& expected)
{
    MailboxFacts now;
    std::string error;
    if (!QueryMailboxSize(dovecot, now.count, now.octets, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return false;
    }
    if (now.count != expected.count || now.octets != expected.octets) {
        std::fprintf(stderr, "%s: the mailbox changed: %ld messages, %lld octets instead of %ld, %lld\n", kProgram,
                     now.count, now.octets, expected.count, expected.octets);
        return false;
    }
    return true;
}

struct Round
{
    Measured plain;
    Measured tls;
    double plainCpu = 0; // seconds of processor time of the child, user and system
    double tlsCpu = 0;
};

// Processor time of the children waited for so far.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool MeasureVariant(const Variant& variant, long expectedCount, Measured& measured, double& cpu)
{
    const double before = ChildrenCpuSeconds();
    if (!MeasureInChild([&] { return RunCheckAs(variant, expectedCount); }, kProgram, measured))
        return false;
    cpu = ChildrenCpuSeconds() - before;
    return true;
}

bool MeasureRound(const CTlsDovecot& dovecot, const MailboxFacts& mailbox, Round& round)
{
    const Variant plain{"in plain text", EConnectionSecurity::None, dovecot.StlsPort()};
    const Variant tls{"over implicit TLS", EConnectionSecurity::ImplicitTls, dovecot.TlsPort()};
    return MeasureVariant(plain, mailbox.count, round.plain, round.plainCpu) &&
           MeasureVariant(tls, mailbox.count, round.tls, round.tlsCpu) && MailboxUnchanged(dovecot.Mail(), mailbox);
}

void PrintHeading(const CTlsDovecot& dovecot, const MailboxFacts& mailbox, const CCheckBenchHome& home)
{
    const char* trusted = std::getenv("SSL_CERT_FILE");
    std::printf("TLS check benchmark, Dovecot on %s: plain port %d, implicit TLS port %d\n",
                dovecot.Mail().Host().c_str(), dovecot.StlsPort(), dovecot.TlsPort());
    std::printf("mailbox: %ld messages, %lld octets (%.1f MiB)\n", mailbox.count, mailbox.octets, mailbox.MiB());
    std::printf("account: %d active rules, black, white and filter lists on (%d entries); nothing selects a message\n",
                home.GetRuleCount(), home.GetListEntryCount());
    std::printf("both: scheduler -> pool of 1 worker -> check job -> RunCheck, quiet, memory message list;\n"
                "      TOP n 0 + RETR n for every message, judged, no DELE, QUIT\n");
    std::printf("(p) plain text\n");
    std::printf("(t) implicit TLS (TLS 1.2 or later, certificate and address verified against %s)\n",
                trusted != nullptr ? trusted : "the system's authorities");
}

int Run(const std::string& stateDir, int rounds)
{
    CTlsDovecot dovecot;
    std::string error;
    MailboxFacts mailbox;
    if (!dovecot.Load(stateDir, error) ||
        !QueryMailboxSize(dovecot.Mail(), mailbox.count, mailbox.octets, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    if (mailbox.count == 0) {
        std::fprintf(stderr, "%s: the mailbox is empty; seed it first\n", kProgram);
        return 1;
    }
    CCheckBenchHome home;
    if (!CSocketApi::Init() || !home.Create(dovecot.Mail(), error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.empty() ? "sockets cannot be used" : error.c_str());
        return 1;
    }
    PrintHeading(dovecot, mailbox, home);

    // One unmeasured round first: Dovecot's index built, the messages in
    // the page cache, for both variants alike.
    Round warm;
    if (!MeasureRound(dovecot, mailbox, warm))
        return 1;
    std::printf("warm-up (not counted): (p) %.3f s, (t) %.3f s\n", warm.plain.result.seconds,
                warm.tls.result.seconds);

    std::vector<double> plainTimes;
    std::vector<double> tlsTimes;
    std::vector<double> plainCpu;
    std::vector<double> tlsCpu;
    double plainPeak = 0;
    double tlsPeak = 0;
    for (int number = 1; number <= rounds; ++number) {
        Round round;
        if (!MeasureRound(dovecot, mailbox, round))
            return 1;
        plainTimes.push_back(round.plain.result.seconds);
        tlsTimes.push_back(round.tls.result.seconds);
        plainCpu.push_back(round.plainCpu);
        tlsCpu.push_back(round.tlsCpu);
        plainPeak = std::max(plainPeak, round.plain.peakMiB);
        tlsPeak = std::max(tlsPeak, round.tls.peakMiB);
        std::printf("round %d/%d: (p) %.3f s, cpu %.3f s, peak RSS %.1f MiB | (t) %.3f s, cpu %.3f s, peak RSS %.1f "
                    "MiB\n",
                    number, rounds, round.plain.result.seconds, round.plainCpu, round.plain.peakMiB,
                    round.tls.result.seconds, round.tlsCpu, round.tls.peakMiB);
        std::fflush(stdout);
    }
    const double medianPlain = Median(plainTimes);
    const double medianTls = Median(tlsTimes);
    const double ratio = medianTls / medianPlain;
    std::printf("\nresults over %d rounds:\n", rounds);
    std::printf("  median wall time (p) plain text:    %.3f s  (%.1f MiB/s)\n", medianPlain,
                mailbox.MiB() / medianPlain);
    std::printf("  median wall time (t) implicit TLS:  %.3f s  (%.1f MiB/s)\n", medianTls, mailbox.MiB() / medianTls);
    std::printf("  ratio t/p: %.3f  (target < %.2f: %s)\n", ratio, kRatioTarget,
                ratio < kRatioTarget ? "met" : "NOT met");
    std::printf("  median client processor time (user + system): (p) %.3f s, (t) %.3f s, ratio %.3f\n",
                Median(plainCpu), Median(tlsCpu), Median(tlsCpu) / Median(plainCpu));
    std::printf("  peak RSS (p) plain text:   %.1f MiB\n", plainPeak);
    std::printf("  peak RSS (t) implicit TLS: %.1f MiB\n", tlsPeak);
    std::printf("  deletions: none in any check (STAT still %ld messages, %lld octets)\n", mailbox.count,
                mailbox.octets);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: tls_check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
                 "       tls_check_bench run STATE_DIR [ROUNDS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    const std::string stateDir = argv[2];
    if (mode == "seed" && argc <= 5) {
        const int count = argc > 3 ? std::atoi(argv[3]) : kSampleMessageCount;
        const long average = argc > 4 ? std::atol(argv[4]) : static_cast<long>(kSampleAverageOctets);
        if (count < 0 || average < 1000)
            return Usage();
        return SeedSampleMailbox(kProgram, stateDir, count, static_cast<std::size_t>(average));
    }
    if (mode == "run" && argc <= 4) {
        const int rounds = argc > 3 ? std::atoi(argv[3]) : kDefaultRounds;
        if (rounds < 1)
            return Usage();
        return Run(stateDir, rounds);
    }
    return Usage();
}
