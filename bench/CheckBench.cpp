// How fast, and in how much memory, a whole check of an account runs against
// a real POP3 server, next to the least a client can do to get the same
// messages, and how much of a check goes into judging them.
//
//   check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]
//       refills the private Dovecot's mailbox (see tests/dovecot/dovecot.sh)
//       with COUNT realistic messages of about AVERAGE_OCTETS each
//   check_bench run STATE_DIR [ROUNDS [COUNT [AVERAGE_OCTETS [LARGE_OCTETS]]]]
//       (COUNT and AVERAGE_OCTETS as the mailbox was seeded with) writes a
//       temporary program folder whose one account logs in to that Dovecot
//       with 50 rules and its three lists on (CheckBenchRules.h), then
//       measures, ROUNDS times each and alternating:
//       (b) a plain blocking-socket loop: USER, PASS, STAT, LIST, then TOP n 0
//           and RETR n for every message, each reply kept, then QUIT;
//       (a) the check as the programs run it: the account loaded from the
//           accounts database, a quiet check job queued by the scheduler on a
//           pool of one worker (no pause after queueing), RunCheck with a
//           message list in memory, every note taken by a counter;
//       (c) judging alone: CMailbox fetches the messages, then one
//           CFilterContext is built and EvaluateMessage judges every message.
//       Then it seeds the mailbox again with the same messages and one of
//       about LARGE_OCTETS after them, adds a second account whose 50 rules
//       read the header alone and whose keyword list is off
//       (CheckBenchHeaderRules.h), and measures, three times ROUNDS times
//       each and alternating (they take a tenth of a second or less, so
//       more rounds steady their medians):
//       (d) the check as in (a), of the second account: judging never reads
//           a body, so the check should download no message at all;
//       (e) a plain blocking-socket loop for the headers alone: USER, PASS,
//           STAT, LIST, TOP n 0 for every message, each reply kept, QUIT;
//       and after those, ROUNDS times,
//       (f) the check as in (a), of the first account, whose body rules and
//           keyword list read every message: its peak size should follow
//           the largest message, since each text goes once judged.
//       Whether (d) sent RETR is counted twice: by Dovecot, whose logout line
//       for each session gives its TOP and RETR counts, and by the Seen
//       flags in the Maildir, which RETR sets and TOP leaves alone. (f),
//       which does retrieve every message, shows both counts working.
//
// With BENCH_SHAPE=mime in the environment (bench/run_mime_bench.sh) the
// mailbox is the MIME one (MimeSampleMailbox.h: base64 HTML, encoded
// subjects and senders, charsets, attachments), the account filters it with
// fifty rules that all read the body (MimeBenchRules.h), so that judging
// decodes every message, and after (a), (b) and (c) only (f) runs, on that
// mailbox with one large base64 HTML message after it; its peak size is
// weighed against 40 MiB plus twice the largest message.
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
#include "bench/MimeBenchRules.h"
#include "bench/MimeSampleMailbox.h"
#include "bench/PlainFetch.h"
#include "bench/Pop3SessionLog.h"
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
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kProgram = "check_bench";
constexpr int kDefaultRounds = 7;
constexpr double kRatioTarget = 1.3;
constexpr double kRssFactorTarget = 1.5;
constexpr double kRssSlackMiB = 30.0;
constexpr double kJudgeShareTarget = 0.1;
constexpr long kDefaultLargeOctets = 20L << 20;
constexpr double kHeaderRatioTarget = 1.2;
constexpr double kHeaderRssBaseMiB = 40.0;
constexpr int kHeaderRoundsFactor = 3;
constexpr double kMimeRssBaseMiB = 40.0;
constexpr double kMimeRssLargestFactor = 2.0;
constexpr int kSettleMilliseconds = 500;
// Where the two accounts stand in the accounts database.
constexpr std::size_t kFullAccount = 0;
constexpr std::size_t kHeaderOnlyAccount = 1;

// Whether the benchmark runs on the MIME mailbox (BENCH_SHAPE=mime).
bool MimeShape()
{
    const char* shape = std::getenv("BENCH_SHAPE");
    return shape != nullptr && std::string(shape) == "mime";
}

double ToMiB(long long octets)
{
    return static_cast<double>(octets) / (1024.0 * 1024.0);
}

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

// (a), (d), (f) One check of the account at that position, queued the way
// the minute timer queues a due account: quiet, on the one worker.
RunResult RunWholeCheck(std::size_t position)
{
    RunResult result;
    CAccountList accounts;
    if (!LoadAccount(accounts, result))
        return result;
    if (accounts.size() <= position) {
        SetError(result, "the accounts database holds no account number " + std::to_string(position + 1));
        return result;
    }
    CAccount& account = *accounts[position];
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
    mailbox.SetServer(CRecordText::Read(account.m_szServer), CRecordText::Read(account.m_szLogin),
                      CRecordText::Read(account.m_szPassword), static_cast<int>(account.m_nPort), nullptr, nullptr);
    if (!mailbox.Connect()) {
        SetError(result, "CMailbox::Connect failed: " + mailbox.GetError());
        return result;
    }
    mailbox.FetchAllHeaders(CFetchMode::kWithBodies);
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
    const auto wholeCheck = [] { return RunWholeCheck(kFullAccount); };
    if (!MeasureInChild(rawLoop, kProgram, round.b) || !MeasureInChild(wholeCheck, kProgram, round.a) ||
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
    if (MimeShape())
        std::printf(
            "mailbox shape: MIME (multipart/alternative with base64 HTML, HTML only, ISO-8859-1, Windows-1252,\n"
            "         ISO-2022-JP, PDF attachments; encoded subjects and senders)\n");
    std::printf("account: %d active rules (Normal, Wildcards, Regular Expression; some Match Case; Is, Is not,\n"
                "         Contains, Does not contain; FROM, TO with CC, SUBJECT, BODY; %d of them search the body\n"
                "         of every message), black, white and filter lists on with %d entries; nothing selects\n"
                "         a message; program folder %s\n",
                home.GetRuleCount(), MimeShape() ? home.GetRuleCount() : kRulesSearchingEveryBody,
                home.GetListEntryCount(), home.GetFolder().c_str());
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

// The mailbox of (d), (e) and (f): the sample mailbox and one large sample
// message after it. Built and delivered in a child of its own, so that the
// measuring parent never holds the messages: a forked child starts with its
// parent's resident pages counted in its own peak. The result gives the
// message count, and in octets the largest message's size as LIST counts
// it (every line end CR LF).
RunResult SeedWithLargeMessage(const CPrivateDovecot& dovecot, int count, std::size_t average, std::size_t large)
{
    RunResult result;
    std::vector<std::string> messages =
        MimeShape() ? MakeMimeSampleMailbox(count, average) : MakeSampleMailbox(count, average);
    messages.push_back(MimeShape() ? MakeLargeMimeSampleMessage(count, large) : MakeSampleMessage(count, large));
    for (const auto& message : messages) {
        const auto lineEnds = std::count(message.begin(), message.end(), '\n');
        result.octets = std::max<std::int64_t>(result.octets, static_cast<std::int64_t>(message.size()) + lineEnds);
    }
    result.messages = static_cast<std::int64_t>(messages.size());
    std::string error;
    if (!dovecot.Seed(messages, error))
        SetError(result, error);
    return result;
}

// The run in a child, then Dovecot's counts for its session.
bool MeasureSession(const std::function<RunResult()>& run, CPop3SessionLog& log, Measured& measured,
                    CPop3SessionLog::Tally& tally)
{
    log.Mark();
    if (!MeasureInChild(run, kProgram, measured))
        return false;
    std::string error;
    if (!log.TakeListingSession(tally, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return false;
    }
    return true;
}

// One run of (e) and of (d), with what Dovecot counted of each and the Seen
// flags after each.
struct HeaderRound
{
    Measured d;
    Measured e;
    CPop3SessionLog::Tally dSession;
    CPop3SessionLog::Tally eSession;
    std::size_t seenAfterD = 0;
    std::size_t seenAfterE = 0;
};

bool MeasureHeaderRound(const CPrivateDovecot& dovecot, CPop3SessionLog& log, const MailboxFacts& mailbox,
                        const char* when, HeaderRound& round)
{
    const auto rawHeaderLoop = [&dovecot] { return RunRawHeaderLoop(dovecot); };
    const auto headerCheck = [] { return RunWholeCheck(kHeaderOnlyAccount); };
    if (!MeasureSession(rawHeaderLoop, log, round.e, round.eSession))
        return false;
    round.seenAfterE = dovecot.CountSeen();
    if (!MeasureSession(headerCheck, log, round.d, round.dSession))
        return false;
    round.seenAfterD = dovecot.CountSeen();
    if (!MailboxUnchanged(dovecot, mailbox, when))
        return false;
    if (round.d.result.messages != mailbox.count || round.e.result.messages != mailbox.count ||
        round.dSession.top != mailbox.count || round.eSession.top != mailbox.count || round.eSession.retr != 0) {
        std::fprintf(stderr,
                     "%s: %s the variants disagree: (d) listed %lld messages with %ld TOP, (e) %lld messages "
                     "with %ld TOP and %ld RETR, STAT %ld messages\n",
                     kProgram, when, static_cast<long long>(round.d.result.messages), round.dSession.top,
                     static_cast<long long>(round.e.result.messages), round.eSession.top, round.eSession.retr,
                     mailbox.count);
        return false;
    }
    return true;
}

// One run of (f).
struct BodyRound
{
    Measured f;
    CPop3SessionLog::Tally session;
    std::size_t seen = 0;
};

bool MeasureBodyRound(const CPrivateDovecot& dovecot, CPop3SessionLog& log, const MailboxFacts& mailbox,
                      const char* when, BodyRound& round)
{
    const auto wholeCheck = [] { return RunWholeCheck(kFullAccount); };
    if (!MeasureSession(wholeCheck, log, round.f, round.session))
        return false;
    round.seen = dovecot.CountSeen();
    if (!MailboxUnchanged(dovecot, mailbox, when))
        return false;
    if (round.f.result.messages != mailbox.count) {
        std::fprintf(stderr, "%s: %s (f) listed %lld messages, STAT %ld\n", kProgram, when,
                     static_cast<long long>(round.f.result.messages), mailbox.count);
        return false;
    }
    return true;
}

struct HeaderTotals
{
    std::vector<double> timesD;
    std::vector<double> timesE;
    std::vector<double> timesF;
    double peakD = 0;
    double peakE = 0;
    double peakF = 0;
    // Every run of (d), the warm-up's too.
    int checksD = 0;
    long retrD = 0;
    long long retrOctetsD = 0;
    std::size_t seenBeforeF = 0;
    long minRetrF = -1;
    std::size_t seenAfterF = 0;

    void Count(const HeaderRound& round)
    {
        ++checksD;
        retrD += round.dSession.retr;
        retrOctetsD += round.dSession.retrOctets;
        seenBeforeF = std::max({seenBeforeF, round.seenAfterD, round.seenAfterE});
    }
    void Add(const HeaderRound& round)
    {
        Count(round);
        timesD.push_back(round.d.result.seconds);
        timesE.push_back(round.e.result.seconds);
        peakD = std::max(peakD, round.d.peakMiB);
        peakE = std::max(peakE, round.e.peakMiB);
    }
    void Add(const BodyRound& round)
    {
        timesF.push_back(round.f.result.seconds);
        peakF = std::max(peakF, round.f.peakMiB);
        minRetrF = minRetrF < 0 ? round.session.retr : std::min(minRetrF, round.session.retr);
        seenAfterF = round.seen;
    }
};

void PrintHeaderHeading(const MailboxFacts& mailbox, long long largest, const CCheckBenchHome& home)
{
    std::printf("\nHeaders-only check: the mailbox seeded again with the same %ld messages and one of %.1f MiB "
                "after them\n",
                mailbox.count - 1, ToMiB(largest));
    std::printf("mailbox: %ld messages, %lld octets (%.1f MiB); the largest, number %ld, %lld octets (%.1f MiB)\n",
                mailbox.count, mailbox.octets, mailbox.MiB(), mailbox.count, largest, ToMiB(largest));
    std::printf("second account: %d active rules (Normal, Wildcards, Regular Expression; some Match Case; Is,\n"
                "         Is not, Contains, Does not contain; FROM, TO with CC, SUBJECT, SIZE, DATE; no BODY),\n"
                "         black and white lists on with %d entries, keyword list off (%d entries on file);\n"
                "         nothing selects a message\n",
                home.GetHeaderOnlyRuleCount(), home.GetHeaderOnlyListEntryCount(), home.GetHeaderOnlyKeywordCount());
    std::printf("(d) headers-only check: as (a), of the second account\n");
    std::printf("(e) plain socket loop, headers only: USER, PASS, STAT, LIST, TOP n 0 per message, QUIT\n");
    std::printf("(f) full-body check: as (a), of the first account (body rules, keyword list on), "
                "run after all of (d)\n");
    std::printf("RETR counted by Dovecot (its logout line for each session) and by the Seen flags in the Maildir\n");
}

void PrintHeaderResults(const HeaderTotals& totals, const MailboxFacts& mailbox, long long largest, double peakA)
{
    const double medianD = Median(totals.timesD);
    const double medianE = Median(totals.timesE);
    const double ratio = medianD / medianE;
    const double rssLimit = kHeaderRssBaseMiB + ToMiB(largest);
    std::printf("\nresults over %zu rounds of (d) and (e), %zu of (f):\n", totals.timesD.size(), totals.timesF.size());
    std::printf("  median wall time (d) headers-only check: %.3f s\n", medianD);
    std::printf("  median wall time (e) headers-only loop:  %.3f s\n", medianE);
    std::printf("  ratio d/e: %.3f  (target <= %.2f: %s)\n", ratio, kHeaderRatioTarget,
                Verdict(ratio <= kHeaderRatioTarget));
    std::printf("  peak RSS (d) headers-only check: %.1f MiB  (target < %.0f MiB + largest message %.1f MiB = "
                "%.1f MiB: %s)\n",
                totals.peakD, kHeaderRssBaseMiB, ToMiB(largest), rssLimit, Verdict(totals.peakD < rssLimit));
    std::printf("  peak RSS (e) headers-only loop:  %.1f MiB\n", totals.peakE);
    const bool noRetr = totals.retrD == 0 && totals.seenBeforeF == 0;
    std::printf("  RETR sent by (d): %ld in %d checks, warm-up included (Dovecot's count; %lld octets); Seen flags "
                "on at most %zu of %ld messages after any run of (d) or (e)  (target none: %s)\n",
                totals.retrD, totals.checksD, totals.retrOctetsD, totals.seenBeforeF, mailbox.count, Verdict(noRetr));
    std::printf("  (f) full-body check of the same mailbox: median %.3f s, RETR %ld per check, Seen flags then on "
                "%zu of %ld messages\n",
                Median(totals.timesF), totals.minRetrF, totals.seenAfterF, mailbox.count);
    std::printf("  peak RSS (f) full-body check: %.1f MiB, %.1f MiB above (a)'s %.1f MiB without the large message; "
                "largest message %.1f MiB, mailbox %.1f MiB  (against %.0f MiB + largest message = %.1f MiB: %s)\n",
                totals.peakF, totals.peakF - peakA, peakA, ToMiB(largest), mailbox.MiB(), kHeaderRssBaseMiB, rssLimit,
                Verdict(totals.peakF < rssLimit));
}

// After (a), (b) and (c): headers-only checks (d) against the headers-only
// loop (e), then full-body checks (f), on the mailbox with the large message.
bool RunHeaderOnlyVariants(const std::string& stateDir, const CPrivateDovecot& dovecot, CCheckBenchHome& home,
                           int rounds, int count, std::size_t average, std::size_t large, double peakA)
{
    // The last session of (a), (b) and (c) must have ended on the server
    // too before the Maildir is emptied under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMilliseconds));
    Measured seeded;
    const auto seed = [&] { return SeedWithLargeMessage(dovecot, count, average, large); };
    MailboxFacts mailbox;
    std::string error;
    if (!MeasureInChild(seed, kProgram, seeded))
        return false;
    if (!QueryMailboxSize(dovecot, mailbox.count, mailbox.octets, error) ||
        !home.AddHeaderOnlyAccount(dovecot, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return false;
    }
    const long long largest = seeded.result.octets;
    PrintHeaderHeading(mailbox, largest, home);
    if (dovecot.CountSeen() != 0) {
        std::fprintf(stderr, "%s: messages are marked Seen straight after seeding\n", kProgram);
        return false;
    }

    CPop3SessionLog log(stateDir);
    HeaderTotals totals;
    HeaderRound warm;
    if (!MeasureHeaderRound(dovecot, log, mailbox, "after the warm-up headers-only check", warm))
        return false;
    totals.Count(warm);
    std::printf("warm-up (not counted): (e) %.3f s, (d) %.3f s, Dovecot: TOP %ld, RETR %ld; Seen flags on %zu\n",
                warm.e.result.seconds, warm.d.result.seconds, warm.dSession.top, warm.dSession.retr, warm.seenAfterD);
    const int headerRounds = kHeaderRoundsFactor * rounds;
    for (int number = 1; number <= headerRounds; ++number) {
        HeaderRound round;
        const std::string when = "after the headers-only check of round " + std::to_string(number);
        if (!MeasureHeaderRound(dovecot, log, mailbox, when.c_str(), round))
            return false;
        totals.Add(round);
        std::printf("round %d/%d: (e) %.3f s, peak RSS %.1f MiB | (d) %.3f s, peak RSS %.1f MiB, %lld selected, "
                    "Dovecot: TOP %ld, RETR %ld; Seen flags on %zu\n",
                    number, headerRounds, round.e.result.seconds, round.e.peakMiB, round.d.result.seconds,
                    round.d.peakMiB, static_cast<long long>(round.d.result.selected), round.dSession.top,
                    round.dSession.retr, round.seenAfterD);
        std::fflush(stdout);
    }

    BodyRound warmBody;
    if (!MeasureBodyRound(dovecot, log, mailbox, "after the warm-up full-body check", warmBody))
        return false;
    std::printf("warm-up (not counted): (f) %.3f s\n", warmBody.f.result.seconds);
    for (int number = 1; number <= rounds; ++number) {
        BodyRound round;
        const std::string when = "after the full-body check of round " + std::to_string(number);
        if (!MeasureBodyRound(dovecot, log, mailbox, when.c_str(), round))
            return false;
        totals.Add(round);
        std::printf("full-body round %d/%d: (f) %.3f s, peak RSS %.1f MiB, %lld selected, Dovecot: TOP %ld, "
                    "RETR %ld; Seen flags on %zu\n",
                    number, rounds, round.f.result.seconds, round.f.peakMiB,
                    static_cast<long long>(round.f.result.selected), round.session.top, round.session.retr, round.seen);
        std::fflush(stdout);
    }
    PrintHeaderResults(totals, mailbox, largest, peakA);
    return true;
}

// On the MIME mailbox, after (a), (b) and (c): full-body checks (f) of the
// mailbox with one large base64 HTML message after it, whose decoded text
// is the largest a check holds.
bool RunLargeMessageVariant(const std::string& stateDir, const CPrivateDovecot& dovecot, int rounds, int count,
                            std::size_t average, std::size_t large, double peakA)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMilliseconds));
    Measured seeded;
    const auto seed = [&] { return SeedWithLargeMessage(dovecot, count, average, large); };
    MailboxFacts mailbox;
    std::string error;
    if (!MeasureInChild(seed, kProgram, seeded))
        return false;
    if (!QueryMailboxSize(dovecot, mailbox.count, mailbox.octets, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return false;
    }
    const long long largest = seeded.result.octets;
    std::printf("\nLarge message: the mailbox seeded again with the same %ld messages and a base64 HTML one of "
                "%.1f MiB after them (%lld octets, %.1f MiB in all)\n",
                mailbox.count - 1, ToMiB(largest), mailbox.octets, mailbox.MiB());
    std::printf("(f) full-body check: as (a)\n");
    CPop3SessionLog log(stateDir);
    HeaderTotals totals;
    BodyRound warm;
    if (!MeasureBodyRound(dovecot, log, mailbox, "after the warm-up full-body check", warm))
        return false;
    std::printf("warm-up (not counted): (f) %.3f s\n", warm.f.result.seconds);
    for (int number = 1; number <= rounds; ++number) {
        BodyRound round;
        const std::string when = "after the full-body check of round " + std::to_string(number);
        if (!MeasureBodyRound(dovecot, log, mailbox, when.c_str(), round))
            return false;
        totals.Add(round);
        std::printf("full-body round %d/%d: (f) %.3f s, peak RSS %.1f MiB, Dovecot: RETR %ld\n", number, rounds,
                    round.f.result.seconds, round.f.peakMiB, round.session.retr);
        std::fflush(stdout);
    }
    const double limit = kMimeRssBaseMiB + kMimeRssLargestFactor * ToMiB(largest);
    std::printf("\nresults over %d rounds of (f):\n", rounds);
    std::printf("  median wall time (f): %.3f s, RETR %ld per check\n", Median(totals.timesF), totals.minRetrF);
    std::printf("  peak RSS (f): %.1f MiB, %.1f MiB above (a)'s %.1f MiB without the large message  (target < "
                "%.0f MiB + %.0f x largest message %.1f MiB = %.1f MiB: %s)\n",
                totals.peakF, totals.peakF - peakA, peakA, kMimeRssBaseMiB, kMimeRssLargestFactor, ToMiB(largest),
                limit, Verdict(totals.peakF < limit));
    return true;
}

int Run(const std::string& stateDir, int rounds, int count, std::size_t average, std::size_t large)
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
    if (mailbox.count != count) {
        std::fprintf(stderr,
                     "%s: the mailbox holds %ld messages, not %d; give run the COUNT and AVERAGE_OCTETS "
                     "it was seeded with\n",
                     kProgram, mailbox.count, count);
        return 1;
    }
    CCheckBenchHome home;
    if (!CSocketApi::Init() || !home.Create(dovecot, error, MimeShape() ? MakeMimeBenchRules : nullptr)) {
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
    std::fflush(stdout);
    if (MimeShape())
        return RunLargeMessageVariant(stateDir, dovecot, rounds, count, average, large, totals.peakA) ? 0 : 1;
    return RunHeaderOnlyVariants(stateDir, dovecot, home, rounds, count, average, large, totals.peakA) ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: check_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
                         "       check_bench run STATE_DIR [ROUNDS [COUNT [AVERAGE_OCTETS [LARGE_OCTETS]]]]\n");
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
        return SeedSampleMailbox(kProgram, stateDir, count, average,
                                 MimeShape() ? MakeMimeSampleMailbox : MakeSampleMailbox);
    }
    if (mode == "run" && argc <= 7) {
        const int rounds = argc > 3 ? std::atoi(argv[3]) : kDefaultRounds;
        const int count = argc > 4 ? std::atoi(argv[4]) : kSampleMessageCount;
        const long average = argc > 5 ? std::atol(argv[5]) : static_cast<long>(kSampleAverageOctets);
        const long large = argc > 6 ? std::atol(argv[6]) : kDefaultLargeOctets;
        if (rounds < 1 || count < 1 || average < 1000 || large < 1000)
            return Usage();
        return Run(stateDir, rounds, count, static_cast<std::size_t>(average), static_cast<std::size_t>(large));
    }
    return Usage();
}
