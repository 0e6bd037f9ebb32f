// What TLS costs a whole account check: the same check of the same mailbox
// on the same private Dovecot, once in plain text and once over implicit
// TLS, in one run; then the same pair against a POP3 server of the
// benchmark's own (MemoryPop3Server.h), which serves the same messages and
// does TLS in the process that serves the session. Dovecot relays every TLS
// session through its login process, one more process on every round trip
// of the check's 2000 commands; the second pair shows what TLS costs the
// check itself, with nothing else changed.
//
//   tls_check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]
//       refills the mailbox of the TLS Dovecot (dovecot.sh start STATE_DIR
//       --tls CERT_DIR) with COUNT sample messages of about AVERAGE_OCTETS
//   tls_check_bench run STATE_DIR [ROUNDS [AVERAGE_OCTETS]]
//       writes a temporary program folder whose one account has the check
//       benchmark's rules and lists (CheckBenchHome.h), then measures,
//       ROUNDS times each and alternating, the check as the programs run it
//       (account from the accounts database, a quiet job queued by the
//       scheduler on a pool of one worker, RunCheck with a message list in
//       memory), with the account set to
//       (p) no security, on the plain port, and
//       (t) implicit TLS, on the TLS port, the certificate verified against
//           the test authority (SSL_CERT_FILE must name it),
//       and the same two against the benchmark's server, which serves the
//       sample mailbox of Dovecot's message count (and AVERAGE_OCTETS, as
//       seeded) with the test certificate Dovecot shows.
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
#include "bench/MemoryPop3Server.h"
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
#include <functional>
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

// One server, reached in plain text and over implicit TLS.
struct ServerPair
{
    const char* name;
    Variant plain;
    Variant tls;
    long count;
    // Whether the mailbox is as it was (nothing deleted).
    std::function<bool()> unchanged;
};

bool MeasureRound(const ServerPair& server, Round& round)
{
    return MeasureVariant(server.plain, server.count, round.plain, round.plainCpu) &&
           MeasureVariant(server.tls, server.count, round.tls, round.tlsCpu) && server.unchanged();
}

// Measures the pair rounds times after a round not counted, and reports.
bool MeasurePair(const ServerPair& server, double mailboxMiB, int rounds)
{
    // The unmeasured round: indexes built, the messages in the page cache,
    // for both variants alike.
    Round warm;
    if (!MeasureRound(server, warm))
        return false;
    std::printf("%s warm-up (not counted): (p) %.3f s, (t) %.3f s\n", server.name, warm.plain.result.seconds,
                warm.tls.result.seconds);

    std::vector<double> plainTimes;
    std::vector<double> tlsTimes;
    std::vector<double> plainCpu;
    std::vector<double> tlsCpu;
    double plainPeak = 0;
    double tlsPeak = 0;
    for (int number = 1; number <= rounds; ++number) {
        Round round;
        if (!MeasureRound(server, round))
            return false;
        plainTimes.push_back(round.plain.result.seconds);
        tlsTimes.push_back(round.tls.result.seconds);
        plainCpu.push_back(round.plainCpu);
        tlsCpu.push_back(round.tlsCpu);
        plainPeak = std::max(plainPeak, round.plain.peakMiB);
        tlsPeak = std::max(tlsPeak, round.tls.peakMiB);
        std::printf("%s round %d/%d: (p) %.3f s, cpu %.3f s, peak RSS %.1f MiB | (t) %.3f s, cpu %.3f s, peak RSS "
                    "%.1f MiB\n",
                    server.name, number, rounds, round.plain.result.seconds, round.plainCpu, round.plain.peakMiB,
                    round.tls.result.seconds, round.tlsCpu, round.tls.peakMiB);
        std::fflush(stdout);
    }
    const double medianPlain = Median(plainTimes);
    const double medianTls = Median(tlsTimes);
    const double ratio = medianTls / medianPlain;
    std::printf("\n%s, results over %d rounds:\n", server.name, rounds);
    std::printf("  median wall time (p) plain text:    %.3f s  (%.1f MiB/s)\n", medianPlain, mailboxMiB / medianPlain);
    std::printf("  median wall time (t) implicit TLS:  %.3f s  (%.1f MiB/s)\n", medianTls, mailboxMiB / medianTls);
    std::printf("  ratio t/p: %.3f  (target < %.2f: %s)\n", ratio, kRatioTarget,
                ratio < kRatioTarget ? "met" : "NOT met");
    std::printf("  median client processor time (user + system): (p) %.3f s, (t) %.3f s, ratio %.3f\n",
                Median(plainCpu), Median(tlsCpu), Median(tlsCpu) / Median(plainCpu));
    std::printf("  peak RSS (p) plain text:   %.1f MiB\n", plainPeak);
    std::printf("  peak RSS (t) implicit TLS: %.1f MiB\n\n", tlsPeak);
    std::fflush(stdout);
    return true;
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

int Run(const std::string& stateDir, int rounds, std::size_t averageOctets)
{
    CTlsDovecot dovecot;
    std::string error;
    MailboxFacts mailbox;
    if (!dovecot.Load(stateDir, error) || !QueryMailboxSize(dovecot.Mail(), mailbox.count, mailbox.octets, error)) {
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
    const ServerPair onDovecot{"Dovecot",
                               {"in plain text", EConnectionSecurity::None, dovecot.StlsPort()},
                               {"over implicit TLS", EConnectionSecurity::ImplicitTls, dovecot.TlsPort()},
                               mailbox.count,
                               [&] { return MailboxUnchanged(dovecot.Mail(), mailbox); }};
    if (!MeasurePair(onDovecot, mailbox.MiB(), rounds))
        return 1;
    std::printf("  deletions: none in any check (STAT still %ld messages, %lld octets)\n\n", mailbox.count,
                mailbox.octets);

    CMemoryPop3Server memoryServer(dovecot.Mail().User(), dovecot.Mail().Password());
    const auto makeMessages = [&mailbox, averageOctets] {
        return MakeSampleMailbox(static_cast<int>(mailbox.count), averageOctets);
    };
    if (!memoryServer.Start(makeMessages, dovecot.CertDir() + "/good.pem", dovecot.CertDir() + "/good.key", error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    std::printf("the benchmark's own server on %s: plain port %d, implicit TLS port %d, TLS in the serving process;\n"
                "mailbox: %ld messages, %lld octets (%.1f MiB)\n",
                dovecot.Mail().Host().c_str(), memoryServer.GetPlainPort(), memoryServer.GetTlsPort(),
                memoryServer.GetMessageCount(), memoryServer.GetOctets(),
                static_cast<double>(memoryServer.GetOctets()) / (1024.0 * 1024.0));
    const ServerPair onMemoryServer{"Own server",
                                    {"in plain text", EConnectionSecurity::None, memoryServer.GetPlainPort()},
                                    {"over implicit TLS", EConnectionSecurity::ImplicitTls, memoryServer.GetTlsPort()},
                                    memoryServer.GetMessageCount(),
                                    [] { return true; }};
    return MeasurePair(onMemoryServer, static_cast<double>(memoryServer.GetOctets()) / (1024.0 * 1024.0), rounds) ? 0
                                                                                                                  : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: tls_check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
                         "       tls_check_bench run STATE_DIR [ROUNDS [AVERAGE_OCTETS]]\n");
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
        const long average = argc > 4 ? std::atol(argv[4]) : static_cast<long>(kSampleAverageOctets);
        if (rounds < 1 || average < 1000)
            return Usage();
        return Run(stateDir, rounds, static_cast<std::size_t>(average));
    }
    return Usage();
}
