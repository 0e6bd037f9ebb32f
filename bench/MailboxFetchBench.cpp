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

#include "mail/Mailbox.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDefaultCount = 1000;
constexpr std::size_t kDefaultAverageOctets = 51200;
constexpr int kDefaultRounds = 7;
constexpr double kRatioTarget = 1.2;
constexpr double kRssFactorTarget = 1.5;
constexpr double kRssSlackMiB = 30.0;
constexpr int kRawReceiveTimeoutSeconds = 10;

// ---------------------------------------------------------------------------
// Mailbox content

const char* const kWords[] = {
    "the", "of", "and", "to", "in", "for", "is", "on", "that", "with", "as", "we", "this", "be", "are", "from",
    "at", "will", "have", "it", "by", "our", "please", "report", "meeting", "project", "customer", "invoice",
    "server", "schedule", "team", "update", "quarter", "budget", "review", "attached", "figures", "next", "week",
    "deadline", "contract", "delivery", "warehouse", "shipment", "order", "account", "payment", "reminder",
    "office", "network", "backup", "migration", "version", "release", "feedback", "question", "answer",
    "tomorrow", "morning", "afternoon", "agenda", "minutes", "decision", "proposal", "draft", "final", "thanks",
    "regards", "colleagues", "department", "manager", "support", "ticket", "issue", "resolved", "pending"};
const char* const kNames[] = {"Anna Berg",    "Bruno Costa",  "Carla Dahl",  "Dmitri Engel", "Elena Falk",
                              "Farid Gruber", "Greta Holm",   "Hugo Ilves",  "Ines Jansen",  "Jonas Kuhn",
                              "Kirsi Lund",   "Lars Moser",   "Maren Nagel", "Nils Ostrom",  "Olga Prinz"};
const char* const kTopics[] = {"Quarterly figures", "Server migration plan", "Invoice reminder",
                               "Minutes of the weekly meeting", "Release schedule", "Customer feedback",
                               "Holiday rota", "Warehouse shipment delayed", "Contract draft for review"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

class CRandom
{
public:
    explicit CRandom(std::uint64_t seed) : m_state(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    std::uint32_t Next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    std::size_t Below(std::size_t limit) { return Next() % limit; }

private:
    std::uint64_t m_state;
};

template <std::size_t N>
const char* Pick(CRandom& random, const char* const (&list)[N])
{
    return list[random.Below(N)];
}

std::string Address(const std::string& name)
{
    std::string local;
    for (char c : name)
        local += c == ' ' ? '.' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return name + " <" + local + "@example.com>";
}

// Paragraphs of words wrapped at 72 columns, now and then a quoted block of
// an earlier message, and a signature, up to about `size` octets.
std::string MakeBody(CRandom& random, std::size_t size, const std::string& signer)
{
    std::string body;
    body.reserve(size + 200);
    std::string line;
    bool quoting = false;
    int linesInParagraph = 0;
    while (body.size() + line.size() < size) {
        const std::string word = Pick(random, kWords);
        const std::size_t prefix = quoting ? 2 : 0;
        if (prefix + line.size() + 1 + word.size() > 72) {
            body += (quoting ? "> " : "") + line + "\n";
            line.clear();
            if (++linesInParagraph > 3 + static_cast<int>(random.Below(8))) {
                body += "\n";
                linesInParagraph = 0;
                quoting = random.Below(6) == 0;
                if (quoting)
                    body += "On " + std::string(Pick(random, kDays)) + ", " + Pick(random, kNames) + " wrote:\n";
            }
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        body += (quoting ? "> " : "") + line + ".\n";
    body += "\n-- \n" + signer + "\nExample Trading Ltd.\n";
    return body;
}

std::string MakeMessage(int index, std::size_t size)
{
    CRandom random(static_cast<std::uint64_t>(index) + 1);
    const std::string from = Pick(random, kNames);
    const std::string to = Pick(random, kNames);
    const std::string cc = Pick(random, kNames);
    const int day = 1 + static_cast<int>(random.Below(28));
    const std::string date = std::string(kDays[(index + 2) % 7]) + ", " + std::to_string(day) + " " +
                             kMonths[index % 12] + " 2023 " + std::to_string(10 + index % 12) + ":" +
                             std::to_string(10 + index % 50) + ":" + std::to_string(10 + index % 49) + " +0100";
    std::string header;
    header += "Return-Path: <bounce-" + std::to_string(index) + "@example.com>\n";
    header += "Received: from localhost (localhost [127.0.0.1])\n\tby mail.example.com (Postfix) with ESMTP id " +
              std::to_string(1000000 + index * 7919) + "\n\tfor <owner@example.com>; " + date + "\n";
    header += "Message-ID: <" + std::to_string(index) + "." + std::to_string(random.Next()) + "@example.com>\n";
    header += "Date: " + date + "\n";
    header += "From: " + Address(from) + "\n";
    header += "To: " + Address(to) + ",\n " + Address("Mailbox Owner") + "\n";
    header += "Cc: " + Address(cc) + "\n";
    header += "Subject: " + std::string(Pick(random, kTopics)) + " (" + std::to_string(index + 1) + ")\n";
    header += "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8; format=flowed\n";
    header += "Content-Transfer-Encoding: 8bit\n\n";
    return header + MakeBody(random, size > header.size() ? size - header.size() : 0, from);
}

int Seed(const std::string& stateDir, int count, std::size_t averageOctets)
{
    CPrivateDovecot dovecot;
    std::string error;
    if (!dovecot.Load(stateDir, error)) {
        std::fprintf(stderr, "mailbox_fetch_bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> messages;
    messages.reserve(static_cast<std::size_t>(count));
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        // Sizes spread from 80 % to 120 % of the average.
        CRandom random(static_cast<std::uint64_t>(i) * 31 + 7);
        const std::size_t size = averageOctets * (80 + random.Below(41)) / 100;
        messages.push_back(MakeMessage(i, size));
        total += messages.back().size();
    }
    if (!dovecot.Seed(messages, error)) {
        std::fprintf(stderr, "mailbox_fetch_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("seeded %d messages, %zu octets as stored, into %s\n", count, total, dovecot.Maildir().c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// The plain POP3 loop

class CRawPop3
{
public:
    ~CRawPop3()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool Connect(const std::string& host, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            return Fail("socket");
        timeval limit{kRawReceiveTimeoutSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
            return Fail("address");
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return Fail("connect");
        std::string greeting;
        return ReadReply(greeting, false);
    }

    // Sends the command and reads its reply into `reply` (terminator cut).
    bool Command(const std::string& line, std::string& reply, bool multiLine)
    {
        const std::string command = line + "\r\n";
        std::size_t sent = 0;
        while (sent < command.size()) {
            const ssize_t n = ::send(m_fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return Fail("send");
            sent += static_cast<std::size_t>(n);
        }
        return ReadReply(reply, multiLine);
    }

    const std::string& Error() const { return m_error; }

private:
    bool ReadReply(std::string& reply, bool multiLine)
    {
        const std::string_view terminator = multiLine ? "\r\n.\r\n" : "\r\n";
        reply.clear();
        for (;;) {
            const ssize_t n = ::recv(m_fd, m_chunk, sizeof m_chunk, 0);
            if (n <= 0)
                return Fail(n == 0 ? "server closed the connection" : "recv");
            reply.append(m_chunk, static_cast<std::size_t>(n));
            if (reply.size() >= 3 && reply.compare(0, 3, "+OK") != 0) {
                m_error = "negative reply: " + reply.substr(0, reply.find("\r\n"));
                return false;
            }
            if (reply.size() >= terminator.size() &&
                std::string_view(reply).substr(reply.size() - terminator.size()) == terminator) {
                reply.resize(reply.size() - terminator.size());
                return true;
            }
        }
    }

    bool Fail(const char* what)
    {
        m_error = std::string(what) + ": " + std::strerror(errno);
        return false;
    }

    int m_fd = -1;
    std::string m_error;
    char m_chunk[65536];
};

// ---------------------------------------------------------------------------
// Runs

struct RunResult
{
    double seconds = 0;
    std::int64_t messages = 0;
    std::int64_t octets = 0;   // message text received, stuffing included
    char error[240] = {};
};

void SetError(RunResult& result, const std::string& text)
{
    std::snprintf(result.error, sizeof result.error, "%s", text.c_str());
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    mailbox.FetchAllHeaders(0);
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

RunResult RunRawLoop(const CPrivateDovecot& dovecot)
{
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    CRawPop3 pop3;
    std::string reply;
    if (!pop3.Connect(dovecot.Host(), dovecot.Port()) || !pop3.Command("USER " + dovecot.User(), reply, false) ||
        !pop3.Command("PASS " + dovecot.Password(), reply, false) || !pop3.Command("STAT", reply, false)) {
        SetError(result, "raw loop login: " + pop3.Error());
        return result;
    }
    const int count = std::atoi(reply.c_str() + 3);
    if (!pop3.Command("LIST", reply, true)) {
        SetError(result, "raw loop LIST: " + pop3.Error());
        return result;
    }
    // "n size" per line: each message's buffer is made big enough up front,
    // as any client that reads LIST would.
    std::vector<std::size_t> sizes(static_cast<std::size_t>(count), 0);
    for (std::size_t pos = reply.find("\r\n"); pos != std::string::npos; pos = reply.find("\r\n", pos + 2)) {
        long number = 0;
        long size = 0;
        if (std::sscanf(reply.c_str() + pos + 2, "%ld %ld", &number, &size) == 2 && number >= 1 && number <= count)
            sizes[static_cast<std::size_t>(number) - 1] = static_cast<std::size_t>(size);
    }
    struct Kept
    {
        std::string header;
        std::string message;
    };
    std::vector<Kept> kept(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        Kept& k = kept[static_cast<std::size_t>(n) - 1];
        k.message.reserve(sizes[static_cast<std::size_t>(n) - 1] + 256);
        if (!pop3.Command("TOP " + std::to_string(n) + " 0", k.header, true) ||
            !pop3.Command("RETR " + std::to_string(n), k.message, true)) {
            SetError(result, "raw loop message " + std::to_string(n) + ": " + pop3.Error());
            return result;
        }
    }
    if (!pop3.Command("QUIT", reply, false)) {
        SetError(result, "raw loop QUIT: " + pop3.Error());
        return result;
    }
    for (const auto& k : kept) {
        ++result.messages;
        const auto statusEnd = k.message.find("\r\n");
        result.octets += static_cast<std::int64_t>(k.message.size() - (statusEnd + 2));
    }
    kept.clear();
    result.seconds = Since(start);
    return result;
}

struct Measured
{
    RunResult result;
    double peakMiB = 0;
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Runs one variant in a child process; its result comes back through a pipe,
// its peak resident size from wait4.
bool MeasureInChild(RunResult (*run)(const CPrivateDovecot&), const CPrivateDovecot& dovecot, Measured& measured)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        const RunResult result = run(dovecot);
        const bool written = WriteAll(channel[1], &result, sizeof result);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    const bool received = ReadAll(channel[0], &measured.result, sizeof measured.result);
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return false;
    }
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "mailbox_fetch_bench: a measuring child failed (status %d)\n", status);
        return false;
    }
    measured.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (measured.result.error[0] != '\0') {
        std::fprintf(stderr, "mailbox_fetch_bench: %s\n", measured.result.error);
        return false;
    }
    return true;
}

// STAT on a connection of its own: the mailbox's message count and size.
bool MailboxSize(const CPrivateDovecot& dovecot, long& count, long long& octets)
{
    CRawPop3 pop3;
    std::string reply;
    if (!pop3.Connect(dovecot.Host(), dovecot.Port()) || !pop3.Command("USER " + dovecot.User(), reply, false) ||
        !pop3.Command("PASS " + dovecot.Password(), reply, false) || !pop3.Command("STAT", reply, false) ||
        std::sscanf(reply.c_str(), "+OK %ld %lld", &count, &octets) != 2) {
        std::fprintf(stderr, "mailbox_fetch_bench: STAT failed: %s\n", pop3.Error().c_str());
        return false;
    }
    pop3.Command("QUIT", reply, false);
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
    if (!MailboxSize(dovecot, count, octets))
        return 1;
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
    if (!MeasureInChild(RunRawLoop, dovecot, warmB) || !MeasureInChild(RunMailbox, dovecot, warmA))
        return 1;
    std::printf("warm-up (not counted): (b) %.3f s, (a) %.3f s\n", warmB.result.seconds, warmA.result.seconds);
    if (warmA.result.messages != count || warmB.result.messages != count ||
        warmA.result.octets != warmB.result.octets) {
        std::fprintf(stderr,
                     "mailbox_fetch_bench: the variants disagree: (a) %lld messages / %lld octets, "
                     "(b) %lld messages / %lld octets, STAT %ld messages\n",
                     static_cast<long long>(warmA.result.messages), static_cast<long long>(warmA.result.octets),
                     static_cast<long long>(warmB.result.messages), static_cast<long long>(warmB.result.octets),
                     count);
        return 1;
    }

    std::vector<double> timesA;
    std::vector<double> timesB;
    double peakA = 0;
    double peakB = 0;
    for (int round = 1; round <= rounds; ++round) {
        Measured b;
        Measured a;
        if (!MeasureInChild(RunRawLoop, dovecot, b) || !MeasureInChild(RunMailbox, dovecot, a))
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
    std::fprintf(stderr,
                 "usage: mailbox_fetch_bench seed STATE_DIR [COUNT [AVERAGE_OCTETS]]\n"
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
    if (mode == "seed" && argc <= 5) {
        const int count = argc > 3 ? std::atoi(argv[3]) : kDefaultCount;
        const long average = argc > 4 ? std::atol(argv[4]) : static_cast<long>(kDefaultAverageOctets);
        if (count < 0 || average < 1000)
            return Usage();
        return Seed(stateDir, count, static_cast<std::size_t>(average));
    }
    if (mode == "run" && argc <= 4) {
        const int rounds = argc > 3 ? std::atoi(argv[3]) : kDefaultRounds;
        if (rounds < 1)
            return Usage();
        return Run(stateDir, rounds);
    }
    return Usage();
}
