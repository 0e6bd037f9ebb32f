// CMailbox against a real POP3 server: the private Dovecot that CTest starts
// with dovecot.sh (the "dovecot" fixture). Every test refills the mailbox
// with freshly generated messages, so no test depends on another one.

#include "mail/Mailbox.h"
#include "tests/dovecot/PrivateDovecot.h"
#include "tests/support/RecordingNoteReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kMessageCount = 24;

// One generated message: the text as stored in the Maildir (LF line ends)
// and what the reader is expected to make of it.
struct SeededMessage
{
    std::string file; // the stored message
    std::string body; // the stored body (after the blank line)
    std::string from; // unfolded field values
    std::string to;
    std::string cc; // empty when the message has no CC field
    std::string subject;
    std::string date; // "YYYY-MM-DD HH:MM:SS", as written in the Date field
};

const char* const kFirstNames[] = {"Anna",  "Bruno", "Carla",  "Dmitri", "Elena", "Farid", "Greta", "Hugo",
                                   "Ines",  "Jonas", "Kirsi",  "Lars",   "Maren", "Nils",  "Olga",  "Pavel",
                                   "Quinn", "Rosa",  "Stefan", "Tilde",  "Ugo",   "Vera",  "Wim",   "Xenia"};
const char* const kLastNames[] = {"Berg",   "Costa", "Dahl",  "Engel",  "Falk",  "Gruber", "Holm",   "Ilves",
                                  "Jansen", "Kuhn",  "Lund",  "Moser",  "Nagel", "Ostrom", "Prinz",  "Quast",
                                  "Roth",   "Sauer", "Thiel", "Ulrich", "Voss",  "Weber",  "Yilmaz", "Zeller"};
const char* const kTopics[] = {"budget review", "server migration", "holiday rota",       "invoice 2291",
                               "release notes", "lunch on Friday",  "printer on floor 3", "quarterly figures"};
const char* const kWords[] = {"the",     "mailbox", "server", "report", "figures", "please", "review",   "attached",
                              "meeting", "monday",  "thanks", "update", "message", "before", "deadline", "team",
                              "budget",  "numbers", "draft",  "final",  "check",   "notes",  "office",   "weekly"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kZones[] = {"+0100", "-0500", "+0000", "+0930", "-0800"};

int DayOfWeek(int year, int month, int day)
{
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Folds a header value: the blank before the word at or after position
// `at` becomes a line break and a tab, or gets a line break in front.
std::string Fold(const std::string& value, std::size_t at, bool withTab)
{
    const auto blank = value.find(' ', at);
    if (blank == std::string::npos)
        return value;
    if (withTab)
        return value.substr(0, blank) + "\n\t" + value.substr(blank + 1);
    return value.substr(0, blank) + "\n" + value.substr(blank);
}

// Lines of words, wrapped below 72 columns, about `size` octets in all.
// Some lines start with a dot (one is a lone dot, one a pair of dots) to
// make the server stuff them, and a blank line separates paragraphs.
std::string MakeBody(int seed, std::size_t size)
{
    std::string body;
    std::string line;
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 12345u;
    int lineNumber = 0;
    while (body.size() < size) {
        state = state * 1103515245u + 12345u;
        const std::string word = kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
        if (line.size() + word.size() + 1 > 70) {
            ++lineNumber;
            if (lineNumber % 9 == 3)
                line = "." + line;
            body += line + "\n";
            if (lineNumber % 17 == 5)
                body += "\n";
            if (lineNumber % 23 == 11)
                body += ".\n..\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    body += ".signed " + std::to_string(seed) + "\n";
    return body;
}

SeededMessage MakeMessage(int i)
{
    SeededMessage m;
    const std::string first = kFirstNames[i];
    const std::string last = kLastNames[i];
    const std::string lower = std::string(1, static_cast<char>(first[0] + ('a' - 'A'))) + first.substr(1);
    const std::string other = kFirstNames[(i + 5) % kMessageCount];

    m.from = i % 3 == 0 ? "\"" + first + " " + last + "\" <" + lower + "." + std::to_string(i) + "@example.org>"
                        : first + " " + last + " <" + lower + std::to_string(i) + "@example.net>";
    m.to = "Mailbox Owner <owner" + std::to_string(i) + "@example.com>";
    if (i % 2 == 1)
        m.to += ", " + other + " <" + other + std::to_string(i) + "@example.com>";
    if (i % 6 != 5)
        m.cc = "Archive " + std::to_string(i) + " <archive" + std::to_string(i) +
               "@example.com>, Team Lead <lead@example.org>";
    m.subject = "Message " + std::to_string(i + 1) + " of the seeding: about the " +
                kTopics[i % (sizeof kTopics / sizeof *kTopics)] + " for " + first;

    const int year = 2019 + i % 5;
    const int month = 1 + (i * 5) % 12;
    const int day = 1 + (i * 11) % 28;
    const int hour = (i * 7 + 3) % 24;
    const int minute = (i * 13) % 60;
    const int second = (i * 29 + 1) % 60;
    std::string dateField = std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year) + " " +
                            TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second) + " " + kZones[i % 5];
    // Most dates carry the day name; every fifth is written without it.
    if (i % 5 != 4)
        dateField = std::string(kDayNames[DayOfWeek(year, month, day)]) + ", " + dateField;
    m.date = std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " " + TwoDigits(hour) + ":" +
             TwoDigits(minute) + ":" + TwoDigits(second);

    // Sizes from a few dozen octets to about 20 KB; message 8 has no body.
    std::size_t bodySize = 60 + static_cast<std::size_t>(i) * 37;
    if (i % 4 == 0)
        bodySize = 1500 + static_cast<std::size_t>(i) * 800;
    m.body = i == 7 ? std::string() : MakeBody(i, bodySize);

    // Field names in mixed case, some values folded over two or three lines.
    std::string header;
    header += "Return-Path: <" + lower + "@example.net>\n";
    header += "Message-ID: <seed." + std::to_string(i) + "@zolvane.test>\n";
    header += (i % 2 == 0 ? "From: " : "FROM: ") + m.from + "\n";
    header += "To: " + (i % 2 == 1 ? Fold(m.to, m.to.find(',') + 1, i % 4 == 1) : m.to) + "\n";
    if (!m.cc.empty())
        header += (i % 3 == 0 ? "CC: " : "Cc: ") + (i % 4 == 2 ? Fold(m.cc, m.cc.find(',') + 1, true) : m.cc) + "\n";
    std::string subject = m.subject;
    if (i % 3 == 0)
        subject = Fold(Fold(subject, 12, false), 40, i % 2 == 0);
    header += "Subject: " + subject + "\n";
    header += "Date: " + dateField + "\n";
    header += "MIME-Version: 1.0\n";
    header += "Content-Type: text/plain; charset=us-ascii\n";
    m.file = header + "\n" + m.body;
    return m;
}

std::vector<SeededMessage> MakeMessages(int count)
{
    std::vector<SeededMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back(MakeMessage(i));
    return messages;
}

std::string WithCrlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 40);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// What a POP3 reader keeps of a stored text: CRLF line ends, an extra dot
// in front of every line that starts with one (the server's stuffing, which
// our reader leaves in place), and no line end after the last line, whose
// CRLF begins the cut-off terminator.
std::string AsReceived(const std::string& stored)
{
    std::string out;
    bool lineStart = true;
    for (char c : stored) {
        if (lineStart && c == '.')
            out += '.';
        if (c == '\n')
            out += '\r';
        out += c;
        lineStart = c == '\n';
    }
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)
        out.resize(out.size() - 2);
    return out;
}

std::string ExpectedText(const SeededMessage& m)
{
    const std::string header = m.file.substr(0, m.file.size() - m.body.size());
    if (m.body.empty())
        return AsReceived(header);
    return WithCrlf(header) + AsReceived(m.body);
}

std::string DateText(const CDateTime& date)
{
    if (!date.IsValid())
        return "invalid";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                  date.GetHour(), date.GetMinute(), date.GetSecond());
    return text;
}

std::vector<std::string> Files(const std::vector<SeededMessage>& messages)
{
    std::vector<std::string> files;
    for (const auto& m : messages)
        files.push_back(m.file);
    return files;
}

std::size_t TotalOctets(const std::vector<SeededMessage>& messages)
{
    std::size_t total = 0;
    for (const auto& m : messages)
        total += WithCrlf(m.file).size();
    return total;
}

class MailboxDovecotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_dovecot.LoadFromEnvironment(error)) << error;
    }

    void Seed(const std::vector<SeededMessage>& messages)
    {
        std::string error;
        ASSERT_TRUE(m_dovecot.Seed(Files(messages), error)) << error;
    }

    void Aim(CMailbox& mailbox, const std::string& password, CNoteReceiver* receiver)
    {
        mailbox.SetServer(m_dovecot.Host(), m_dovecot.User(), password, m_dovecot.Port(), receiver, nullptr);
    }

    CPrivateDovecot m_dovecot;
};

// The generated messages must really exercise what they are meant to.
TEST(SeededMessages, CoverFoldingDotStuffingAndVariedSizes)
{
    const auto messages = MakeMessages(kMessageCount);
    std::set<std::string> subjects;
    std::size_t folded = 0;
    std::size_t dotLines = 0;
    std::size_t largest = 0;
    std::size_t smallest = SIZE_MAX;
    for (const auto& m : messages) {
        subjects.insert(m.subject);
        folded += m.file.find("\n ") != std::string::npos || m.file.find("\n\t") != std::string::npos;
        dotLines += m.body.find("\n.") != std::string::npos;
        largest = std::max(largest, m.file.size());
        smallest = std::min(smallest, m.file.size());
    }
    EXPECT_EQ(subjects.size(), messages.size());
    EXPECT_GE(folded, 8u);
    EXPECT_GE(dotLines, 5u);
    EXPECT_GT(largest, 15000u);
    EXPECT_LT(smallest, 1024u);
}

TEST_F(MailboxDovecotTest, FetchesEveryMessageWithFieldsSizeDateAndBody)
{
    const auto messages = MakeMessages(kMessageCount);
    ASSERT_NO_FATAL_FAILURE(Seed(messages));
    CRecordingNoteReceiver notes;
    CMailbox mailbox;
    Aim(mailbox, m_dovecot.Password(), &notes);

    ASSERT_TRUE(mailbox.Connect()) << mailbox.GetError();
    EXPECT_EQ(mailbox.GetMessageCount(), kMessageCount);
    EXPECT_EQ(mailbox.GetMailboxSize(), static_cast<int>(TotalOctets(messages)));

    mailbox.FetchAllHeaders(0);
    const auto& headers = mailbox.GetHeaders();
    ASSERT_EQ(headers.size(), messages.size());
    EXPECT_EQ(mailbox.GetMailboxSize(), static_cast<int>(TotalOctets(messages) / 1024));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE("message index " + std::to_string(i));
        const SeededMessage& m = messages[i];
        const CMailHeader& h = *headers[i];
        EXPECT_EQ(h.m_nIndex, static_cast<int>(i));
        EXPECT_EQ(h.m_strFrom, m.from);
        EXPECT_EQ(h.m_strTo, m.to);
        EXPECT_EQ(h.m_strCC, m.cc);
        EXPECT_EQ(h.m_strSubject, m.subject);
        EXPECT_EQ(h.m_nSizeKB, WithCrlf(m.file).size() >> 10);
        EXPECT_EQ(DateText(h.m_date), m.date);
        ASSERT_TRUE(h.m_text.HasText());
        EXPECT_EQ(h.m_text.GetBody(), AsReceived(m.body));
        EXPECT_EQ(h.m_text.GetText(), ExpectedText(m));
    }

    // One posted note per message, then one sent note at the end.
    const auto entries = notes.Entries();
    ASSERT_EQ(entries.size(), messages.size() + 1);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_FALSE(entries[i].sent);
        EXPECT_EQ(entries[i].note.m_nKind, PN_GET_PROGRESS);
        EXPECT_EQ(entries[i].note.m_nValue, static_cast<int>(i) + 1);
        EXPECT_EQ(entries[i].note.m_lParam, kMessageCount);
        EXPECT_FALSE(entries[i].note.m_strText.has_value());
    }
    EXPECT_TRUE(entries.back().sent);
    EXPECT_EQ(entries.back().note.m_nKind, PN_GET_PROGRESS);
    EXPECT_EQ(entries.back().note.m_nValue, kMessageCount);
    EXPECT_EQ(entries.back().note.m_lParam, kMessageCount);

    EXPECT_TRUE(mailbox.Disconnect());
    EXPECT_FALSE(mailbox.IsConnected());
    EXPECT_TRUE(mailbox.GetHeaders().empty());
    // The server saw a RETR for every message.
    EXPECT_EQ(m_dovecot.CountSeen(), messages.size());
}

TEST_F(MailboxDovecotTest, FetchWithoutBodiesKeepsFieldsAndNoText)
{
    const auto messages = MakeMessages(kMessageCount);
    ASSERT_NO_FATAL_FAILURE(Seed(messages));
    CRecordingNoteReceiver notes;
    CMailbox mailbox;
    Aim(mailbox, m_dovecot.Password(), &notes);
    ASSERT_TRUE(mailbox.Connect()) << mailbox.GetError();

    mailbox.FetchAllHeaders(-1);
    const auto& headers = mailbox.GetHeaders();
    ASSERT_EQ(headers.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE("message index " + std::to_string(i));
        EXPECT_EQ(headers[i]->m_strSubject, messages[i].subject);
        EXPECT_EQ(headers[i]->m_strFrom, messages[i].from);
        EXPECT_EQ(headers[i]->m_nSizeKB, WithCrlf(messages[i].file).size() >> 10);
        EXPECT_FALSE(headers[i]->m_text.HasText());
        EXPECT_TRUE(headers[i]->m_text.GetText().empty());
    }
    EXPECT_EQ(notes.Entries().size(), messages.size() + 1);
    mailbox.Disconnect();
    // No RETR reached the server: no message was marked as read.
    EXPECT_EQ(m_dovecot.CountSeen(), 0u);
}

TEST_F(MailboxDovecotTest, DeletedMessagesAreGoneAfterQuitAndOthersStay)
{
    const auto messages = MakeMessages(kMessageCount);
    ASSERT_NO_FATAL_FAILURE(Seed(messages));
    const std::vector<std::uint32_t> doomed = {0, 4, 11, 17, kMessageCount - 1};

    CRecordingNoteReceiver notes;
    CMailbox mailbox;
    Aim(mailbox, m_dovecot.Password(), &notes);
    ASSERT_TRUE(mailbox.Connect()) << mailbox.GetError();
    ASSERT_EQ(mailbox.GetMessageCount(), kMessageCount);
    mailbox.DeleteMessages(doomed);

    const auto entries = notes.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].sent);
    EXPECT_EQ(entries[0].note.m_nKind, PN_DELETED);
    EXPECT_EQ(entries[0].note.m_lParam, static_cast<int>(doomed.size()));
    EXPECT_TRUE(mailbox.Disconnect());

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (std::find(doomed.begin(), doomed.end(), i) == doomed.end())
            expected.push_back(messages[i].subject);

    CMailbox again;
    Aim(again, m_dovecot.Password(), nullptr);
    ASSERT_TRUE(again.Connect()) << again.GetError();
    EXPECT_EQ(again.GetMessageCount(), static_cast<int>(expected.size()));
    again.FetchAllHeaders(-1);
    std::vector<std::string> remaining;
    for (const auto& header : again.GetHeaders())
        remaining.push_back(header->m_strSubject);
    EXPECT_EQ(remaining, expected);
    again.Disconnect();
}

TEST_F(MailboxDovecotTest, WrongPasswordIsRefusedWithTheServersReply)
{
    ASSERT_NO_FATAL_FAILURE(Seed(MakeMessages(3)));
    // Twice: a second failure right after the first must be answered just
    // as promptly (no growing delay), then the right password still works.
    // Promptly means well inside the two seconds the client waits for a
    // reply; a server that lets a failed login wait longer makes the client
    // give up with no reply to show.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        CMailbox mailbox;
        Aim(mailbox, m_dovecot.Password() + "-wrong", nullptr);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(mailbox.Connect());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1250));
        EXPECT_FALSE(mailbox.IsConnected());
        EXPECT_EQ(mailbox.GetError().rfind("-ERR", 0), 0u) << mailbox.GetError();
        EXPECT_NE(mailbox.GetError().find("[AUTH]"), std::string::npos) << mailbox.GetError();
    }
    CMailbox mailbox;
    Aim(mailbox, m_dovecot.Password(), nullptr);
    ASSERT_TRUE(mailbox.Connect()) << mailbox.GetError();
    EXPECT_EQ(mailbox.GetMessageCount(), 3);
    mailbox.Disconnect();
}

TEST_F(MailboxDovecotTest, EmptyMailboxGivesNoHeadersAndNoNotes)
{
    ASSERT_NO_FATAL_FAILURE(Seed({}));
    CRecordingNoteReceiver notes;
    CMailbox mailbox;
    Aim(mailbox, m_dovecot.Password(), &notes);
    ASSERT_TRUE(mailbox.Connect()) << mailbox.GetError();
    EXPECT_EQ(mailbox.GetMessageCount(), 0);
    EXPECT_EQ(mailbox.GetMailboxSize(), 0);
    mailbox.FetchAllHeaders(0);
    EXPECT_TRUE(mailbox.GetHeaders().empty());
    EXPECT_TRUE(notes.Entries().empty());
    mailbox.Disconnect();
}

} // namespace
