// How fast, and in how much memory, a whole check of an account runs against
// a real POP3 server, next to the least a client can do to get the same
// messages, and how much of a check goes into judging them.
//
//   check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]
//       refills the private Dovecot's mailbox (see tests/dovecot/dovecot.sh)
//       with COUNT realistic messages of about AVERAGE_OCTETS each
//   check_bench run STATE_DIR [ROUNDS]
//       writes a temporary program folder whose one account logs in to that
//       Dovecot with 50 rules and its three lists on (CheckBenchRules.h),
//       then measures, ROUNDS times each and alternating:
//       (b) a plain blocking-socket loop: USER, PASS, STAT, LIST, then TOP n 0
//           and RETR n for every message, each reply kept, then QUIT;
//       (a) the check as the programs run it: the account loaded from the
//           accounts database, a quiet check job queued by the scheduler on a
//           pool of one worker (no pause after queueing), RunCheck with a
//           message list in memory, every note taken by a counter;
//       (c) judging alone: CMailbox fetches the messages, then one
//           CFilterContext is built and EvaluateMessage judges every message.
//
// The rules and lists select nothing, so no check deletes anything; every
// round asserts that (no deletion-log line, no DELE, and STAT still gives
// the mailbox it gave at the start). Each run happens in a child process of
// its own, so that the peak resident size the kernel reports for that child
// belongs to that run alone. The report gives the median wall times, their
// ratio, the peak sizes and the judging share against their targets; it
// exits 0 whether or not the targets are met, and non-zero only when
// something failed.

#include "bench/CheckBenchHome.h"
#include "bench/CheckBenchRules.h"
#include "bench/CheckNoteCounter.h"
#include "bench/ChildMeasure.h"
#include "bench/PlainFetch.h"
#include "bench/SampleMailbox.h"
#include "engine/CheckScheduler.h"
#include "engine/MemoryMessageList.h"
#include "engine/WorkerPool.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "mail/Mailbox.h"
#include "platform/SocketApi.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "check_bench";
constexpr int kDefaultRounds = 7;
constexpr double kRatioTarget = 1.3;
constexpr double kRssFactorTarget = 1.5;
constexpr double kRssSlackMiB = 30.0;
constexpr double kJudgeShareTarget = 0.1;

// The mailbox as STAT reports it.
struct MailboxFacts
{
    long count = 0;
    long long octets = 0;

    double MiB() const { return static_cast<double>(octets) / (1024.0 * 1024.0); }
};

// The first (only) account of the program folder's accounts database.
bool LoadAccount(CAccountList& accounts, RunResult& result)
{
    std::string error;
    if (!TransferAccounts(accounts, DB_LOAD, error) || accounts.empty()) {
        SetError(result, "cannot load the account: " + error);
        return false;
    }
    return true;
}

// What the counter saw must be a check that connected, listed, selected
// nothing, deleted nothing and kept every message.
void AssertNothingDeleted(const CCheckNoteCounter& notes, const CAccount& account, RunResult& result)
{
    if (!notes.FirstMessage().empty())
        SetError(result, "the check showed a message: " + notes.FirstMessage());
    else if (notes.SessionsOpened() != 1 || notes.SessionsClosed() != 1)
        SetError(result, "the check did not log one connected and one disconnected line");
    else if (notes.LogLines() != 0 || notes.DeletedMessages() != 0)
        SetError(result, "the check selected " + std::to_string(notes.LogLines()) + " and deleted " +
                             std::to_string(notes.DeletedMessages()) + " messages; the rules must select none");
    else if (static_cast<long>(account.m_nMessageCount) != notes.ListedMessages())
        SetError(result, "the check kept " + std::to_string(account.m_nMessageCount) + " of " +
                             std::to_string(notes.ListedMessages()) + " messages");
}

// (a) One check of the account, queued the way the minute timer queues a
// due account: quiet, on the one worker.
RunResult RunWholeCheck()
{
    RunResult result;
    CAccountList accounts;
    if (!LoadAccount(accounts, result))
        return result;
    CAccount& account = *accounts.front();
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
    AssertNothingDeleted(notes, account, result);
    return result;
}

// (c) The same messages fetched, then judged on their own.
RunResult RunFetchThenJudge()
{
    RunResult result;
    CAccountList accounts;
    if (!LoadAccount(accounts, result))
        return result;
    const CAccount& account = *accounts.front();
    const auto fetchStart = std::chrono::steady_clock::now();
    CMailbox mailbox;
    mailbox.SetServer(GetRuleText(account.m_szServer), GetRuleText(account.m_szLogin),
                      GetRuleText(account.m_szPassword), static_cast<int>(account.m_nPort), nullptr, nullptr);
    if (!mailbox.Connect()) {
        SetError(result, "CMailbox::Connect failed: " + mailbox.GetError());
        return result;
    }
    mailbox.FetchAllHeaders(0);
    result.seconds = Since(fetchStart);

    const auto judgeStart = std::chrono::steady_clock::now();
    CFilterContext context(account, GetToday());
    context.LoadLists();
    std::string error;
    if (!context.LoadRules(error)) {
        SetError(result, "cannot load the rules: " + error);
        return result;
    }
    for (const auto& header : mailbox.GetHeaders()) {
        if (EvaluateMessage(context, *header).m_bDelete)
            ++result.selected;
    }
    result.judgeSeconds = Since(judgeStart);

    for (const auto& header : mailbox.GetHeaders()) {
        ++result.messages;
        result.octets += static_cast<std::int64_t>(header->m_text.GetText().size());
    }
    mailbox.Disconnect();
    if (result.selected != 0)
        SetError(result, "the rules selected " + std::to_string(result.selected) + " messages; they must select none");
    return result;
}

// STAT must still give the mailbox of the start: nothing was deleted.
bool MailboxUnchanged(const CPrivateDovecot& dovecot, const MailboxFacts& expected, const char* when)
{
    MailboxFacts now;
    std::string error;
    if (!QueryMailboxSize(dovecot, now.count, now.octets, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return false;
    }
    if (now.count != expected.count || now.octets != expected.octets) {
        std::fprintf(stderr, "%s: %s the mailbox holds %ld messages, %lld octets instead of %ld, %lld\n", kProgram,
                     when, now.count, now.octets, expected.count, expected.octets);
        return false;
    }
    return true;
}

// One run of each variant in turn; false when any failed or disagreed.
struct Round
{
    Measured a;
    Measured b;
    Measured c;
};

bool MeasureRound(const CPrivateDovecot& dovecot, const MailboxFacts& mailbox, const char* when, Round& round)
{
    const auto rawLoop = [&dovecot] { return RunRawLoop(dovecot); };
    if (!MeasureInChild(rawLoop, kProgram, round.b) || !MeasureInChild(RunWholeCheck, kProgram, round.a) ||
        !MailboxUnchanged(dovecot, mailbox, when) || !MeasureInChild(RunFetchThenJudge, kProgram, round.c))
        return false;
    if (round.a.result.messages != mailbox.count || round.b.result.messages != mailbox.count ||
        round.c.result.messages != mailbox.count || round.b.result.octets != round.c.result.octets) {
        std::fprintf(stderr,
                     "%s: %s the variants disagree: (a) listed %lld messages, (b) %lld messages / %lld octets, "
                     "(c) %lld messages / %lld octets, STAT %ld messages\n",
                     kProgram, when, static_cast<long long>(round.a.result.messages),
                     static_cast<long long>(round.b.result.messages), static_cast<long long>(round.b.result.octets),
                     static_cast<long long>(round.c.result.messages), static_cast<long long>(round.c.result.octets),
                     mailbox.count);
        return false;
    }
    return true;
}

void PrintHeading(const CPrivateDovecot& dovecot, const MailboxFacts& mailbox, const CCheckBenchHome& home)
{
    std::printf("Check benchmark, Dovecot on %s:%d\n", dovecot.Host().c_str(), dovecot.Port());
    std::printf("mailbox: %ld messages, %lld octets (%.1f MiB), %.1f KiB per message on average\n", mailbox.count,
                mailbox.octets, mailbox.MiB(),
                static_cast<double>(mailbox.octets) / 1024.0 / static_cast<double>(mailbox.count));
    std::printf("account: %d active rules (Normal, Wildcards, Regular Expression; some Match Case; Is, Is not,\n"
                "         Contains, Does not contain; FROM, TO with CC, SUBJECT, BODY; %d of them search the body\n"
                "         of every message), black, white and filter lists on with %d entries; nothing selects\n"
                "         a message; program folder %s\n",
                home.GetRuleCount(), kRulesSearchingEveryBody, home.GetListEntryCount(), home.GetFolder().c_str());
    std::printf("(a) whole check: scheduler -> pool of 1 worker -> check job -> RunCheck, quiet, "
                "memory message list\n");
    std::printf("(b) plain socket loop: USER, PASS, STAT, LIST, TOP n 0 + RETR n per message, QUIT\n");
    std::printf("(c) judging alone: CMailbox fetch, then one CFilterContext and EvaluateMessage per message\n");
}

struct Totals
{
    std::vector<double> timesA;
    std::vector<double> timesB;
    std::vector<double> fetchTimesC;
    std::vector<double> judgeTimesC;
    double peakA = 0;
    double peakB = 0;

    void Add(const Round& round)
    {
        timesA.push_back(round.a.result.seconds);
        timesB.push_back(round.b.result.seconds);
        fetchTimesC.push_back(round.c.result.seconds);
        judgeTimesC.push_back(round.c.result.judgeSeconds);
        peakA = std::max(peakA, round.a.peakMiB);
        peakB = std::max(peakB, round.b.peakMiB);
    }
};

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

void PrintResults(const Totals& totals, const MailboxFacts& mailbox, int rounds, int ruleCount)
{
    const double medianA = Median(totals.timesA);
    const double medianB = Median(totals.timesB);
    const double ratio = medianA / medianB;
    const double rssLimit = kRssFactorTarget * mailbox.MiB() + kRssSlackMiB;
    const double medianFetch = Median(totals.fetchTimesC);
    const double medianJudge = Median(totals.judgeTimesC);
    const double share = medianJudge / medianFetch;
    std::printf("\nresults over %d rounds:\n", rounds);
    std::printf("  median wall time (a) whole check: %.3f s\n", medianA);
    std::printf("  median wall time (b) plain loop:  %.3f s\n", medianB);
    std::printf("  ratio a/b: %.3f  (target <= %.2f: %s)\n", ratio, kRatioTarget, Verdict(ratio <= kRatioTarget));
    std::printf("  peak RSS (a) whole check: %.1f MiB  (target <= %.1f x %.1f MiB + %.0f MiB = %.1f MiB: %s)\n",
                totals.peakA, kRssFactorTarget, mailbox.MiB(), kRssSlackMiB, rssLimit,
                Verdict(totals.peakA <= rssLimit));
    std::printf("  peak RSS (b) plain loop:  %.1f MiB\n", totals.peakB);
    std::printf("  mailbox size: %.1f MiB in %ld messages\n", mailbox.MiB(), mailbox.count);
    std::printf("  judging alone (c): median %.3f s for %ld messages x %d rules, %.3f of the median fetch time "
                "%.3f s  (target <= %.2f: %s)\n",
                medianJudge, mailbox.count, ruleCount, share, medianFetch, kJudgeShareTarget,
                Verdict(share <= kJudgeShareTarget));
    std::printf("  deletions: none in any check (no deletion-log line, no DELE; STAT still %ld messages, "
                "%lld octets)\n",
                mailbox.count, mailbox.octets);
}

int Run(const std::string& stateDir, int rounds)
{
    CPrivateDovecot dovecot;
    std::string error;
    MailboxFacts mailbox;
    if (!dovecot.Load(stateDir, error) || !QueryMailboxSize(dovecot, mailbox.count, mailbox.octets, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    if (mailbox.count == 0) {
        std::fprintf(stderr, "%s: the mailbox is empty; seed it first\n", kProgram);
        return 1;
    }
    CCheckBenchHome home;
    if (!CSocketApi::Init() || !home.Create(dovecot, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.empty() ? "sockets cannot be used" : error.c_str());
        return 1;
    }
    PrintHeading(dovecot, mailbox, home);

    // One unmeasured round first, so that every variant finds Dovecot's
    // index built and the messages in the page cache.
    Round warm;
    if (!MeasureRound(dovecot, mailbox, "after the warm-up check", warm))
        return 1;
    std::printf("warm-up (not counted): (b) %.3f s, (a) %.3f s, (c) fetch %.3f s + judging %.3f s\n",
                warm.b.result.seconds, warm.a.result.seconds, warm.c.result.seconds, warm.c.result.judgeSeconds);

    Totals totals;
    for (int number = 1; number <= rounds; ++number) {
        Round round;
        const std::string when = "after the check of round " + std::to_string(number);
        if (!MeasureRound(dovecot, mailbox, when.c_str(), round))
            return 1;
        totals.Add(round);
        std::printf("round %d/%d: (b) %.3f s, peak RSS %.1f MiB | (a) %.3f s, peak RSS %.1f MiB, %lld selected | "
                    "(c) judging %.3f s after fetching in %.3f s\n",
                    number, rounds, round.b.result.seconds, round.b.peakMiB, round.a.result.seconds, round.a.peakMiB,
                    static_cast<long long>(round.a.result.selected), round.c.result.judgeSeconds,
                    round.c.result.seconds);
        std::fflush(stdout);
    }
    PrintResults(totals, mailbox, rounds, home.GetRuleCount());
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
                 "       check_bench run STATE_DIR [ROUNDS]\n");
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
