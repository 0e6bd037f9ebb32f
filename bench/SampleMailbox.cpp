#include "bench/SampleMailbox.h"

#include "tests/dovecot/PrivateDovecot.h"

#include <cstdint>
#include <cstdio>

namespace {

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

// A small linear congruential generator: the same seed gives the same
// message on every machine.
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

} // namespace

std::string MakeSampleMessage(int index, std::size_t size)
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

std::vector<std::string> MakeSampleMailbox(int count, std::size_t averageOctets)
{
    std::vector<std::string> messages;
    messages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Sizes spread from 80 % to 120 % of the average.
        CRandom random(static_cast<std::uint64_t>(i) * 31 + 7);
        const std::size_t size = averageOctets * (80 + random.Below(41)) / 100;
        messages.push_back(MakeSampleMessage(i, size));
    }
    return messages;
}

int SeedSampleMailbox(const char* program, const std::string& stateDir, int count, std::size_t averageOctets)
{
    CPrivateDovecot dovecot;
    std::string error;
    if (!dovecot.Load(stateDir, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    const std::vector<std::string> messages = MakeSampleMailbox(count, averageOctets);
    std::size_t total = 0;
    for (const auto& message : messages)
        total += message.size();
    if (!dovecot.Seed(messages, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::printf("seeded %d messages, %zu octets as stored, into %s\n", count, total, dovecot.Maildir().c_str());
    return 0;
}
