// How fast a check judges its messages: 1000 realistic messages (header and
// body of 1 to 100 KB each, made in memory from a fixed seed) against 50
// active rules that mix the three match modes and the four text operators,
// with the compiled-expression cache of the filter context and with every
// expression compiled anew for each test.
//
//   filter_bench [--fetch_seconds=S] [Google Benchmark options]
//
// Before timing, every message is judged both ways and the verdicts are
// compared; the program fails when they differ. The report gives messages
// judged per second for each way and the speed-up of the cache. Given the
// time a check takes to fetch the same number of messages from a local POP3
// server (the mailbox fetch benchmark reports it), it also prints the share
// of judging next to fetching, whose target is at most a tenth.

#include "bench/SampleRandom.h"
#include "bench/SampleWords.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "mail/MailHeader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same count is the per-iteration rate of the messages/s counter and the divisor in main's
// printed rates, so both follow a change here.
constexpr int kMessageCount = 1000;
constexpr std::size_t kMinBodyOctets = 1024;
// Body sizes are drawn from kMinBodyOctets plus Below of the span plus one, so both bounds can
// occur.
constexpr std::size_t kMaxBodyOctets = 100 * 1024;
constexpr std::uint32_t kAccountId = 1;
// Judging 1000 messages may take at most a tenth of the time fetching them takes.
constexpr double kFetchShareTarget = 0.1;
// One fixed day both dates the generated messages and is handed to every filter context, so date
// rules give the same verdicts on each run.
const CDateTime kToday = CDateTime::FromParts(2024, 3, 15);

// ---------------------------------------------------------------------------
// Messages

// Senders, subjects and lines of the unwanted mail among them.
const char* const kSpamSenders[] = {"Lucky Draw <winner@lottery-intl.example>",   "deals@megastore.xyz",
                                    "Casino Royal <vip@casino-royal.example>",    "promo@offers.spam.example",
                                    "Account Team <noreply@bank-secure.example>", "4839201@mailer.cn"};
const char* const kSpamSubjects[] = {"You have WON a prize", "[SPAM] cheap meds",      "Act now: 70% off",
                                     "URGENT: please reply", "Free gift inside",       "Your $4,500,000 million",
                                     "Weight loss secret",   "Limited time mega offer"};
const char* const kSpamLines[] = {"Dear lucky winner, claim your prize today.",
                                  "Please send the fee by wire transfer within 24 hours.",
                                  "Visit http://best-deals.xyz/now for a limited time special offer",
                                  "Grow your crypto investment 100% guaranteed.",
                                  "Click here to unsubscribe from this list.",
                                  "Verify your account or it will be closed."};

// Paragraphs of words wrapped at 72 columns with CR LF, now and then a quoted
// block or a line of the unwanted kind, and a signature; about size octets.
std::string MakeBody(CSampleRandom& random, std::size_t size, const std::string& signer, bool unwanted)
{
    std::string body;
    body.reserve(size + 200);
    std::string line;
    int linesInParagraph = 0;
    bool quoting = false;
    // Stops once the body plus the unfinished line reach size; the last line and the signature
    // come after, which is why size + 200 is reserved.
    while (body.size() + line.size() < size) {
        const std::string word = random.Pick(kSampleWords);
        // Wraps when a space and the next word would pass 72 columns; the "> " of a quoted line is
        // added outside that count.
        if (line.size() + 1 + word.size() > 72) {
            body += (quoting ? "> " : "") + line + "\r\n";
            line.clear();
            // A paragraph closes once its line count passes 3 plus a fresh random draw, so
            // paragraph lengths vary.
            if (++linesInParagraph > 3 + static_cast<int>(random.Below(8))) {
                body += "\r\n";
                linesInParagraph = 0;
                // Whether the next paragraph is quoted is decided at each paragraph break.
                quoting = random.Below(6) == 0;
                // Only unwanted messages get these lines, between paragraphs, which gives body
                // rules such as "wire transfer" something to find.
                if (unwanted && random.Below(3) == 0)
                    body += std::string(random.Pick(kSpamLines)) + "\r\n\r\n";
            }
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Every body ends with the "-- " separator line before the signer, which "Unsigned news" and
    // "Unsigned offers" test for.
    body += line + ".\r\n\r\n-- \r\n" + signer + "\r\nExample Trading Ltd.\r\n";
    return body;
}

std::string DateField(CSampleRandom& random, int index)
{
    // Mostly the last two months, a few from the future, some without a date.
    if (index % 97 == 0)
        return "";
    // Index 0 and 97 get no Date line at all, since the 97 test comes first; index 89 and 178 are
    // dated three days after kToday.
    const int daysAgo = index % 89 == 0 ? -3 : static_cast<int>(random.Below(60));
    // The whole part is the day number; Below(86400) / 86400 adds a time of day in whole seconds.
    const CDateTime date(kToday.GetDays() - daysAgo + static_cast<double>(random.Below(86400)) / 86400.0,
                         CDateTime::valid);
    // GetMonth is 1-based, hence the - 1 when indexing kSampleMonths.
    return "Date: Fri, " + std::to_string(date.GetDay()) + " " + kSampleMonths[date.GetMonth() - 1] + " " +
           std::to_string(date.GetYear()) + " " + date.Format("%H:%M:%S") + " +0100\r\n";
}

std::unique_ptr<CMailHeader> MakeMessage(int index)
{
    // Seeding with index + 1 makes each message the same on every run, whatever order messages are
    // built in.
    CSampleRandom random(static_cast<std::uint64_t>(index) + 1);
    // Every later draw for this message comes from the same generator, so reordering any call
    // below changes all values after it.
    const bool unwanted = random.Below(7) == 0;
    const std::string signer = random.Pick(kSampleNames);
    const std::string from = unwanted ? random.Pick(kSpamSenders) : SampleAddress(signer);
    const std::string subject = unwanted ? std::string(random.Pick(kSpamSubjects))
                                         : std::string(random.Pick(kSampleTopics)) + " (" + std::to_string(index) + ")";
    std::string header;
    header += "Return-Path: <bounce-" + std::to_string(index) + "@example.com>\r\n";
    header += "Received: from localhost (localhost [127.0.0.1])\r\n\tby mail.example.com (Postfix) with ESMTP id " +
              std::to_string(1000000 + index * 7919) + "\r\n";
    header += "Message-ID: <" + std::to_string(index) + "." + std::to_string(random.Next()) + "@example.com>\r\n";
    header += DateField(random, index);
    header += "From: " + from + "\r\n";
    header += "To: " + SampleAddress("Mailbox Owner") + "\r\n";
    if (random.Below(3) == 0)
        header += "Cc: " + SampleAddress(random.Pick(kSampleNames)) + "\r\n";
    header += "Subject: " + subject + "\r\n";
    header += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n";
    // The span is 102400 − 1024 + 1 = 101377, so sizes run from 1024 to 102400 octets.
    const std::size_t bodySize = kMinBodyOctets + random.Below(kMaxBodyOctets - kMinBodyOctets + 1);
    const std::string text = header + "\r\n" + MakeBody(random, bodySize, signer, unwanted);

    // The header record holds the header up to and including its blank line; the full text, set on
    // m_text below, is what body rules and the octet total use.
    CMessageText headerText;
    headerText.SetText(header + "\r\n");
    auto record = std::make_unique<CMailHeader>(index, static_cast<std::uint32_t>(text.size()), headerText);
    record->m_text.SetText(text);
    return record;
}

// ---------------------------------------------------------------------------
// Rules

enum Field { FROM, TO, SUBJECT, BODY };

// Each of N, W and R is COND_ENABLED joined to one match mode; CASE and CC are or'd onto them in
// the outlines.
constexpr std::uint32_t N = COND_ENABLED | COND_NORMAL;
constexpr std::uint32_t W = COND_ENABLED | COND_WILDCARDS;
constexpr std::uint32_t R = COND_ENABLED | COND_REGEX;
constexpr std::uint32_t CASE = COND_MATCHCASE;
constexpr std::uint32_t CC = COND_CC;

// One text condition: the field it tests, its operator, its flags and its value, copied into the
// rule by MakeRules.
struct TextCondition
{
    Field field;
    int op;
    std::uint32_t flags;
    const char* value;
};

// Built by aggregate initialisation in member order, so "Small transfers" sets sizeOp OP_LESS and
// sizeKB 50, while "Old backups" passes 0, 0 to skip size before its date operator and 45 days.
struct RuleOutline
{
    const char* title;
    std::vector<TextCondition> texts;
    int sizeOp = 0; // 0: SIZE not enabled
    std::int32_t sizeKB = 0;
    int dateOp = 0; // 0: DATE not enabled
    std::int32_t days = 0;
};

// Fifty outlines, built once on first call; "Undated" and "From the future" have no text condition
// and test only the date.
const std::vector<RuleOutline>& RuleOutlines()
{
    static const std::vector<RuleOutline> outlines = {
        {"Casino", {{FROM, OP_CONTAINS, N, "@casino-royal.example"}}},
        {"Lottery", {{FROM, OP_CONTAINS, N, "lottery"}}},
        {"Spam domains", {{FROM, OP_CONTAINS, W, "*@*.spam.example"}}},
        {"Newsletters", {{FROM, OP_IS, W, "newsletter@*"}}},
        {"Promo senders", {{FROM, OP_CONTAINS, R, "^(promo|deals|offers)@"}}},
        {"Numbered senders", {{FROM, OP_CONTAINS, R, "[0-9]{6,}@"}}},
        {"Fake bank", {{FROM, OP_IS, N, "Account Team <noreply@bank-secure.example>"}}},
        {"Invoice phishing",
         {{FROM, OP_ISNOT, N, "Anna Berg <anna.berg@example.com>"},
          {SUBJECT, OP_CONTAINS, N, "invoice"},
          {BODY, OP_CONTAINS, N, "wire transfer"}}},
        {"Urgent strangers", {{FROM, OP_NOTCONTAINS, N, "@example.com"}, {SUBJECT, OP_CONTAINS, N, "urgent"}}},
        {"Far domains", {{FROM, OP_CONTAINS, R, R"(\.(ru|cn|xyz)>?$)"}}},
        {"Bounces", {{FROM, OP_CONTAINS, W, "mailer-daemon*"}}},
        {"Marketing", {{FROM, OP_CONTAINS, N, "marketing"}}},
        {"Undisclosed", {{TO, OP_CONTAINS, N, "undisclosed-recipients"}}},
        {"Mailing lists", {{TO, OP_IS, W | CC, "*@lists.example.org"}}},
        {"Sales copies", {{TO, OP_CONTAINS, R | CC, "(sales|info)@"}}},
        {"Not for me", {{TO, OP_NOTCONTAINS, N, "owner"}, {FROM, OP_CONTAINS, N, "offers"}}},
        {"Free to others",
         {{TO, OP_ISNOT, N, "Mailbox Owner <mailbox.owner@example.com>"}, {SUBJECT, OP_CONTAINS, W, "*free*"}}},
        {"Pills", {{SUBJECT, OP_CONTAINS, N, "viagra"}}},
        {"Winners", {{SUBJECT, OP_CONTAINS, N, "you have won"}}},
        {"Discounts", {{SUBJECT, OP_CONTAINS, W, "*% off*"}}},
        {"Long threads", {{SUBJECT, OP_IS, W, "re: re: re: *"}}},
        {"Millions", {{SUBJECT, OP_CONTAINS, R, R"(\$[0-9,]+ (million|thousand))"}}},
        {"Tagged spam", {{SUBJECT, OP_CONTAINS, R, R"(^\[SPAM\])"}}},
        {"Bare hello", {{SUBJECT, OP_IS, N, "Hello"}}},
        {"Act now", {{SUBJECT, OP_CONTAINS, N | CASE, "Act now"}}},
        {"Gifts", {{SUBJECT, OP_CONTAINS, W, "free ?ift"}}},
        {"Pressure", {{SUBJECT, OP_CONTAINS, R, "(?:urgent|important).*(?:reply|respond)"}}},
        {"Promo without number", {{SUBJECT, OP_NOTCONTAINS, N, "("}, {FROM, OP_CONTAINS, N, "promo"}}},
        {"Odd subjects", {{SUBJECT, OP_ISNOT, W, "*?*"}, {BODY, OP_CONTAINS, N, "lucky"}}},
        {"Diets", {{SUBJECT, OP_CONTAINS, N, "weight loss"}}},
        {"Unsubscribe", {{BODY, OP_CONTAINS, N, "click here to unsubscribe"}}},
        {"Small transfers", {{BODY, OP_CONTAINS, N, "wire transfer"}}, OP_LESS, 50},
        {"Dear winner", {{BODY, OP_CONTAINS, W, "dear * winner"}}},
        {"Prize lines", {{BODY, OP_IS, W, "claim your prize*"}}},
        {"Cheap links", {{BODY, OP_CONTAINS, R, R"(https?://[a-z0-9.-]+\.(xyz|top|click)/)"}}},
        {"Crypto", {{BODY, OP_CONTAINS, R, R"(\b(bitcoin|crypto) (wallet|investment)\b)"}}},
        {"Unsigned news", {{BODY, OP_NOTCONTAINS, N, "-- "}, {FROM, OP_CONTAINS, N, "news"}}},
        {"MIME preamble", {{BODY, OP_IS, N, "This is a multi-part message in MIME format."}}},
        {"Unsigned offers", {{BODY, OP_NOTCONTAINS, R, "^-- $"}, {SUBJECT, OP_CONTAINS, N, "offer"}}},
        {"Guarantees", {{BODY, OP_CONTAINS, N | CASE, "100% guaranteed"}}},
        {"Limited offers", {{BODY, OP_CONTAINS, W, "limited time*offer"}}},
        {"Princes", {{BODY, OP_CONTAINS, R, "nigerian prince"}}},
        {"Verification", {{BODY, OP_CONTAINS, N, "verify your account"}}},
        {"Huge unsigned", {{BODY, OP_NOTCONTAINS, N, "regards"}}, OP_GREATER, 99},
        {"Huge figures", {{SUBJECT, OP_CONTAINS, N, "figures"}}, OP_GREATER, 95},
        {"Old backups", {{FROM, OP_CONTAINS, N, "backup"}}, 0, 0, OP_LESS, 45},
        {"Undated", {}, 0, 0, OP_INVALID},
        {"From the future", {}, 0, 0, OP_GREATER, 2},
        {"Tiny unsubscribes", {{BODY, OP_CONTAINS, N, "unsubscribe"}}, OP_LESS, 2},
        {"Empty small", {{SUBJECT, OP_NOTCONTAINS, N, "a"}}, OP_EQUALS, 0},
    };
    return outlines;
}

// Where a text condition of each field lives in the record.
struct FieldMembers
{
    std::uint8_t CMessageRule::*op;
    std::uint32_t CMessageRule::*flags;
};

// Indexed by Field, so its order must stay FROM, TO, SUBJECT, BODY.
constexpr FieldMembers kFieldMembers[] = {
    {&CMessageRule::m_nFromOp, &CMessageRule::m_dwFromFlags},
    {&CMessageRule::m_nToOp, &CMessageRule::m_dwToFlags},
    {&CMessageRule::m_nSubjectOp, &CMessageRule::m_dwSubjectFlags},
    {&CMessageRule::m_nBodyOp, &CMessageRule::m_dwBodyFlags},
};

// Each field's value goes into its own fixed buffer through StoreZeroFilled.
void SetValue(CMessageRule& rule, Field field, const char* value)
{
    switch (field) {
    case FROM:
        return CRecordText::StoreZeroFilled(rule.m_szFrom, value);
    case TO:
        return CRecordText::StoreZeroFilled(rule.m_szTo, value);
    case SUBJECT:
        return CRecordText::StoreZeroFilled(rule.m_szSubject, value);
    case BODY:
        return CRecordText::StoreZeroFilled(rule.m_szBody, value);
    }
}

CRuleList MakeRules()
{
    // Made with the same kAccountId as the Workload's account.
    auto account = CAccount::CreateNew(kAccountId);
    CRuleList rules;
    for (const auto& outline : RuleOutlines()) {
        auto rule = CMessageRule::CreateNew(*account);
        CRecordText::StoreZeroFilled(rule->m_szTitle, outline.title);
        for (const auto& text : outline.texts) {
            // The member pointers pick op and flags for the field; a second condition on the same
            // field in one outline would overwrite the first.
            const FieldMembers& members = kFieldMembers[text.field];
            (*rule).*members.op = static_cast<std::uint8_t>(text.op);
            (*rule).*members.flags = text.flags;
            SetValue(*rule, text.field, text.value);
        }
        if (outline.sizeOp != 0) {
            rule->m_nSizeOp = static_cast<std::uint8_t>(outline.sizeOp);
            rule->m_nSizeKB = outline.sizeKB;
            // Size and date conditions get COND_ENABLED alone, with no match mode.
            rule->m_dwSizeFlags = COND_ENABLED;
        }
        if (outline.dateOp != 0) {
            rule->m_nDateOp = static_cast<std::uint8_t>(outline.dateOp);
            rule->m_nDays = outline.days;
            rule->m_dwDateFlags = COND_ENABLED;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// ---------------------------------------------------------------------------
// The run

struct Workload
{
    std::vector<std::unique_ptr<CMailHeader>> messages;
    CRuleList rules;
    std::unique_ptr<CAccount> account = CAccount::CreateNew(kAccountId);
    // Sum of the full message texts, the byte count reported per iteration.
    std::size_t octets = 0;
};

const Workload& GetWorkload()
{
    // Built once on first use and kept for the program; main calls it before timing, so message
    // generation never lands in a measured iteration.
    static const Workload workload = [] {
        Workload w;
        for (int i = 0; i < kMessageCount; ++i) {
            w.messages.push_back(MakeMessage(i));
            w.octets += w.messages.back()->m_text.GetText().size();
        }
        w.rules = MakeRules();
        return w;
    }();
    return workload;
}

// Judges every message as one check does: a new context (and so an empty
// cache) for the whole run.
std::vector<CMessageVerdict> JudgeAll(bool caching)
{
    const Workload& w = GetWorkload();
    // A fresh context per call, so each timed run of 1000 messages starts with an empty cache and
    // pays for filling it, as one check does.
    CFilterContext context(*w.account, kToday);
    context.SetRules(w.rules);
    context.SetCaching(caching);
    std::vector<CMessageVerdict> verdicts;
    verdicts.reserve(w.messages.size());
    for (const auto& message : w.messages)
        verdicts.push_back(EvaluateMessage(context, *message));
    return verdicts;
}

void JudgeMessages(benchmark::State& state, bool caching)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JudgeAll(caching));
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // time, giving messages per second.
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(kMessageCount), benchmark::Counter::kIsIterationInvariantRate);
    // For example, 10 iterations over 50 MB of text report 500 MB processed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * GetWorkload().octets));
}

void BM_JudgeWithCache(benchmark::State& state)
{
    JudgeMessages(state, true);
}

void BM_JudgeCompilingEachTime(benchmark::State& state)
{
    JudgeMessages(state, false);
}

// Each benchmark runs for at least two seconds of timing and reports in milliseconds.
BENCHMARK(BM_JudgeWithCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JudgeCompilingEachTime)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the processor time of one run of 1000 messages for each benchmark:
// judging is pure computation, and processor time is what other programs
// on the machine leave unchanged.
class CTimeKeeper : public benchmark::ConsoleReporter
{
public:
    // Only RT_Iteration runs are kept, not aggregates from repetitions; a later run with the same
    // function name replaces an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                m_milliseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double Get(const std::string& name) const
    {
        const auto found = m_milliseconds.find(name);
        // 0 means the benchmark did not run, as when --benchmark_filter leaves it out; main stops
        // on it.
        return found == m_milliseconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_milliseconds;
};

// Judges every message both ways; false when any verdict differs.
bool SameVerdicts(int& selected, std::map<std::string, int>& reasons)
{
    // Each call builds its own context, so these runs do not warm the cache of the timed ones.
    const auto cached = JudgeAll(true);
    const auto compiled = JudgeAll(false);
    selected = 0;
    for (std::size_t i = 0; i < cached.size(); ++i) {
        // Verdicts must agree on both the delete decision and the reason text.
        if (cached[i].m_bDelete != compiled[i].m_bDelete || cached[i].m_strReason != compiled[i].m_strReason)
            return false;
        if (cached[i].m_bDelete) {
            ++selected;
            // Counted per reason string; main prints how many distinct reasons there are.
            ++reasons[cached[i].m_strReason];
        }
    }
    return true;
}

// Takes --fetch_seconds=S out of the arguments; 0 when not given.
double TakeFetchSeconds(int& argc, char** argv)
{
    constexpr const char* kOption = "--fetch_seconds=";
    double seconds = 0.0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // Matching entries are dropped and the rest shift down in order, keeping argv[0]; with
        // repeats the last value wins, and atof gives 0 for text it cannot read, the same as
        // leaving the option out.
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0)
            seconds = std::atof(argv[i] + std::strlen(kOption));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const double fetchSeconds = TakeFetchSeconds(argc, argv);
    // Runs after the option is taken out, since ReportUnrecognizedArguments would otherwise reject
    // it.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const Workload& w = GetWorkload();
    std::printf("workload: %d messages, %.1f MB in all, %zu active rules\n", kMessageCount,
                static_cast<double>(w.octets) / (1024.0 * 1024.0), w.rules.size());
    int selected = 0;
    std::map<std::string, int> reasons;
    // The verdict check runs before any timing, so a mismatch ends the program before a benchmark
    // starts.
    if (!SameVerdicts(selected, reasons)) {
        std::fprintf(stderr, "filter_bench: the cache changed a verdict\n");
        return 1;
    }
    std::printf("verdicts identical with and without the cache: %d of %d messages selected by %zu reasons\n", selected,
                kMessageCount, reasons.size());

    CTimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    const double cachedMs = keeper.Get("BM_JudgeWithCache");
    const double compiledMs = keeper.Get("BM_JudgeCompilingEachTime");
    if (cachedMs <= 0.0 || compiledMs <= 0.0)
        return 0; // a filter left one of them out
    std::printf("\nwith cache:           %8.1f ms CPU per %d messages = %8.0f messages judged per second\n", cachedMs,
                kMessageCount, kMessageCount * 1000.0 / cachedMs);
    std::printf("compiling each time:  %8.1f ms CPU per %d messages = %8.0f messages judged per second\n", compiledMs,
                kMessageCount, kMessageCount * 1000.0 / compiledMs);
    // For example, 800 ms without and 250 ms with the cache gives 3.20x.
    std::printf("speed-up of the cache: %.2fx\n", compiledMs / cachedMs);
    if (fetchSeconds > 0.0) {
        // Milliseconds become seconds: 250 ms against a 5 s fetch gives a share of 0.05, which
        // meets the target.
        const double share = cachedMs / 1000.0 / fetchSeconds;
        std::printf("judging / fetching the same count: %.3f (target at most %.1f): %s\n", share, kFetchShareTarget,
                    share <= kFetchShareTarget ? "met" : "NOT met");
    }
    return 0;
}
