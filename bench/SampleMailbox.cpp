/*
 * Generates the benchmarks' reproducible sample mail and loads it into a private Dovecot.
 * MakeSampleMessage seeds a CSampleRandom from the message index, draws the header fields and then
 * a body from MakeBody, so the same index always gives the same text. MakeSampleMailbox picks each
 * message's size from a second generator seeded per index. ReadSeedArguments turns command-line
 * words into the count and the average size. SeedSampleMailbox builds the messages with the given
 * maker and hands them to the Dovecot's Seed.
 */
#include "bench/SampleMailbox.h"

#include "bench/SampleRandom.h"
#include "bench/SampleWords.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Paragraphs of words wrapped at 72 columns, now and then a quoted block of
// an earlier message, and a signature, up to about `size` octets.
std::string MakeBody(CSampleRandom& random, std::size_t size, const std::string& signer)
{
    std::string body;
    body.reserve(size + 200);
    std::string line;
    bool quoting = false;
    int linesInParagraph = 0;
    // Stops once the body plus the open line reaches size, so the result can exceed size by up to
    // one line plus the signature.
    while (body.size() + line.size() < size) {
        const std::string word = random.Pick(kSampleWords);
        const std::size_t prefix = quoting ? 2 : 0;
        // Wrapping counts the "> " prefix and the joining space; when the next word would pass
        // column 72, the open line is flushed first.
        if (prefix + line.size() + 1 + word.size() > 72) {
            body += (quoting ? "> " : "") + line + "\n";
            line.clear();
            // A paragraph ends after between 4 and 11 lines, since Below(8) gives 0 to 7 and the
            // count must exceed 3 plus that. One in six new paragraphs is quoted and gets an
            // attribution line.
            if (++linesInParagraph > 3 + static_cast<int>(random.Below(8))) {
                body += "\n";
                linesInParagraph = 0;
                quoting = random.Below(6) == 0;
                if (quoting)
                    body +=
                        "On " + std::string(random.Pick(kSampleDays)) + ", " + random.Pick(kSampleNames) + " wrote:\n";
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
    // Seeded with index + 1, and every later draw depends on the ones before it, so reordering the
    // Pick, Below or Next calls here or in MakeBody changes every message.
    CSampleRandom random(static_cast<std::uint64_t>(index) + 1);
    const std::string from = random.Pick(kSampleNames);
    const std::string to = random.Pick(kSampleNames);
    const std::string cc = random.Pick(kSampleNames);
    const int day = 1 + static_cast<int>(random.Below(28));
    // Weekday, month and time come from index: index 13 gives "Tue, D Feb 2023 11:23:23 +0100",
    // with D the random day from 1 to 28.
    const std::string date = std::string(kSampleDays[(index + 2) % 7]) + ", " + std::to_string(day) + " " +
                             kSampleMonths[index % 12] + " 2023 " + std::to_string(10 + index % 12) + ":" +
                             std::to_string(10 + index % 50) + ":" + std::to_string(10 + index % 49) + " +0100";
    std::string header;
    header += "Return-Path: <bounce-" + std::to_string(index) + "@example.com>\n";
    header += "Received: from localhost (localhost [127.0.0.1])\n\tby mail.example.com (Postfix) with ESMTP id " +
              std::to_string(1000000 + index * 7919) + "\n\tfor <owner@example.com>; " + date + "\n";
    header += "Message-ID: <" + std::to_string(index) + "." + std::to_string(random.Next()) + "@example.com>\n";
    header += "Date: " + date + "\n";
    header += "From: " + SampleAddress(from) + "\n";
    header += "To: " + SampleAddress(to) + ",\n " + SampleAddress("Mailbox Owner") + "\n";
    header += "Cc: " + SampleAddress(cc) + "\n";
    header += "Subject: " + std::string(random.Pick(kSampleTopics)) + " (" + std::to_string(index + 1) + ")\n";
    header += "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8; format=flowed\n";
    header += "Content-Transfer-Encoding: 8bit\n\n";
    // The body gets whatever is left after the header. A header longer than size leaves 0, and
    // MakeBody then writes only the signature.
    return header + MakeBody(random, size > header.size() ? size - header.size() : 0, from);
}

std::vector<std::string> MakeSampleMailbox(int count, std::size_t averageOctets)
{
    std::vector<std::string> messages;
    messages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Sizes spread from 80 % to 120 % of the average.
        CSampleRandom random(static_cast<std::uint64_t>(i) * 31 + 7);
        // Below(41) gives 0 to 40, so the factor runs from 80 to 120: an average of 51200 gives
        // sizes from 40960 to 61440 octets.
        const std::size_t size = averageOctets * (80 + random.Below(41)) / 100;
        messages.push_back(MakeSampleMessage(i, size));
    }
    return messages;
}

bool ReadSeedArguments(int argc, char** argv, int& count, std::size_t& averageOctets)
{
    if (argc > 5)
        return false;
    // atoi reads a non-numeric word as 0, which passes as a count of 0.
    count = argc > 3 ? std::atoi(argv[3]) : kSampleMessageCount;
    const long average = argc > 4 ? std::atol(argv[4]) : static_cast<long>(kSampleAverageOctets);
    if (count < 0 || average < 1000)
        return false;
    averageOctets = static_cast<std::size_t>(average);
    return true;
}

int SeedSampleMailbox(const char* program, const std::string& stateDir, int count, std::size_t averageOctets,
                      MailboxMaker make)
{
    CPrivateDovecot dovecot;
    std::string error;
    // Loading comes first, so a bad state directory fails before any message is generated.
    if (!dovecot.Load(stateDir, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    const std::vector<std::string> messages = make(count, averageOctets);
    std::size_t total = 0;
    // total sums the generated text with its LF line ends, as made here.
    for (const auto& message : messages)
        total += message.size();
    if (!dovecot.Seed(messages, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::printf("seeded %d messages, %zu octets as stored, into %s\n", count, total, dovecot.Maildir().c_str());
    return 0;
}
