/*
 * Holds the word lists that MakeSampleMessage and MakeBody draw from through CSampleRandom::Pick,
 * plus SampleAddress, which turns a display name into a name-and-address string. Pick takes its
 * range from each array's length, so entries can be added or removed without other changes. Any
 * such edit, however, shifts the draws and so alters the text of every generated message.
 */
#pragma once

#include <string>

// What the benchmarks' sample mail is written with: office words, the
// names of a handful of colleagues at example.com, subjects, and the
// English month and day names of a Date field.

inline constexpr const char* kSampleWords[] = {
    "the",      "of",       "and",      "to",       "in",       "for",        "is",         "on",       "that",
    "with",     "as",       "we",       "this",     "be",       "are",        "from",       "at",       "will",
    "have",     "it",       "by",       "our",      "please",   "report",     "meeting",    "project",  "customer",
    "invoice",  "server",   "schedule", "team",     "update",   "quarter",    "budget",     "review",   "attached",
    "figures",  "next",     "week",     "deadline", "contract", "delivery",   "warehouse",  "shipment", "order",
    "account",  "payment",  "reminder", "office",   "network",  "backup",     "migration",  "version",  "release",
    "feedback", "question", "answer",   "tomorrow", "morning",  "afternoon",  "agenda",     "minutes",  "decision",
    "proposal", "draft",    "final",    "thanks",   "regards",  "colleagues", "department", "manager",  "support",
    "ticket",   "issue",    "resolved", "pending"};
// Used for From, To and Cc, for the signer of each body and in attribution lines; in the address
// fields each name goes through SampleAddress.
inline constexpr const char* kSampleNames[] = {"Anna Berg",   "Bruno Costa",  "Carla Dahl", "Dmitri Engel",
                                               "Elena Falk",  "Farid Gruber", "Greta Holm", "Hugo Ilves",
                                               "Ines Jansen", "Jonas Kuhn",   "Kirsi Lund", "Lars Moser",
                                               "Maren Nagel", "Nils Ostrom",  "Olga Prinz"};
inline constexpr const char* kSampleTopics[] = {
    "Quarterly figures",        "Server migration plan", "Invoice reminder", "Minutes of the weekly meeting",
    "Release schedule",         "Customer feedback",     "Holiday rota",     "Warehouse shipment delayed",
    "Contract draft for review"};
// Indexed by the message index modulo 12 for the Date month; never picked at random.
inline constexpr const char* kSampleMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by (index + 2) modulo 7 for the Date weekday, and picked at random for attribution
// lines.
inline constexpr const char* kSampleDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// "Anna Berg <anna.berg@example.com>" for "Anna Berg".
inline std::string SampleAddress(const std::string& name)
{
    std::string local;
    // Only ASCII capitals are lowered and spaces become dots; every other character is kept as it
    // is.
    for (const char c : name)
        local += c == ' ' ? '.' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return name + " <" + local + "@example.com>";
}
