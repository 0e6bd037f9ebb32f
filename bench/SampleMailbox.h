#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The benchmarks' mailbox: ordinary business mail between a handful of
// colleagues at example.com (a Received trail, To and Cc, a Date, plain-text
// paragraphs wrapped at 72 columns, now and then a quoted block, a
// signature). Message i is the same text at every seeding, so every run of
// every benchmark reads the same mailbox.

inline constexpr int kSampleMessageCount = 1000;
inline constexpr std::size_t kSampleAverageOctets = 51200;

// Message number index (from 0), about size octets long, LF line ends.
std::string MakeSampleMessage(int index, std::size_t size);
// count messages whose sizes spread from 80 % to 120 % of averageOctets.
std::vector<std::string> MakeSampleMailbox(int count, std::size_t averageOctets);
// What makes a mailbox of count messages of about averageOctets each.
using MailboxMaker = std::vector<std::string> (*)(int count, std::size_t averageOctets);

// Refills the mailbox of the private Dovecot whose state directory is
// stateDir with make(count, averageOctets) (MakeSampleMailbox unless given)
// and says so on standard output. Returns the exit status: 0, or 1 after a
// line on standard error that starts with program.
int SeedSampleMailbox(const char* program, const std::string& stateDir, int count, std::size_t averageOctets,
                      MailboxMaker make = MakeSampleMailbox);
// Reads the benchmarks' "PROGRAM seed STATE_DIR [COUNT [AVERAGE_OCTETS]]"
// after its third word, with kSampleMessageCount and kSampleAverageOctets
// where they are left out; false when there are more words, or the values
// are out of range (a negative count, an average under 1000 octets).
bool ReadSeedArguments(int argc, char** argv, int& count, std::size_t& averageOctets);
