/*
 * Drives one POP3 conversation over m_link: connecting, then plain, implicit TLS or STLS after
 * CAPA, login, STAT, LIST, RETR, TOP, DELE, NOOP and QUIT. Each command goes through SendCommand,
 * which first drains replies still owed and refuses to send when the server has already sent
 * something. Each reply is read by ReadReply, which feeds received chunks to a CReplyScanner
 * shaped for that reply while a CReplyClock built from m_limits bounds the wait. Losing step sets
 * m_bBroken through Break, after which nothing more is sent, while a negative reply only stores
 * its text in m_strLastReply. With PIPELINING, AskAhead queues RETR or TOP commands in m_ahead,
 * and FetchMessage or DropOwed reads their replies in order.
 */
#include "mail/Pop3Session.h"

#include "mail/Pop3Reasons.h"
#include "platform/ShowableText.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace {

using Clock = CReplyClock::Clock;
using EState = CReplyScanner::EState;
using EVerdict = CReplyClock::EVerdict;

// Around a message's listed size its reply has a status line and a terminator.
constexpr std::size_t kReplySlack = 100;
// The most one receive takes in.
constexpr std::size_t kReceiveChunk = 64u << 10;
// What a receive before a command takes in to tell data from a close.
constexpr std::size_t kPeekBytes = 256;

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The cast to unsigned char keeps std::isspace defined for bytes above 127.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips blanks and tabs at pos; false when there are none.
bool SkipBlanks(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    while (pos < text.size() && IsBlankOrTab(text[pos]))
        ++pos;
    return pos > start;
}

// Reads the decimal digits at pos into value, saturating at UINT32_MAX;
// false when there are none.
bool ReadDigits(std::string_view text, std::size_t& pos, std::uint64_t& value)
{
    const std::size_t start = pos;
    value = 0;
    // The min caps value at every digit, so a long run never overflows: "9999999999" is already
    // held at 4294967295 by its tenth digit.
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[pos] - '0'), UINT32_MAX);
    return pos > start;
}

int ToInt(std::uint64_t value)
{
    // Clamps rather than wraps: a count or total above 2^31 - 1 reads as INT32_MAX.
    return static_cast<int>(std::min<std::uint64_t>(value, INT32_MAX));
}

// "+OK count size [anything]", the +OK in upper case.
bool ParseStat(std::string_view line, std::uint64_t& count, std::uint64_t& size)
{
    if (line.substr(0, 3) != "+OK")
        return false;
    std::size_t pos = 3;
    // At least one blank or tab must separate the fields, and size must be followed by the end or
    // a blank: "+OK 2 320" and "+OK 2 320 x" pass, "+OK 2 320x" and "+OK2 320" fail.
    return SkipBlanks(line, pos) && ReadDigits(line, pos, count) && SkipBlanks(line, pos) &&
           ReadDigits(line, pos, size) && (pos == line.size() || IsBlankOrTab(line[pos]));
}

// "number size [anything]" with a number from 1 to 2^31 - 1.
bool ParseListLine(std::string_view line, CPop3Session::ListedMessage& message)
{
    std::size_t pos = 0;
    std::uint64_t number = 0;
    std::uint64_t size = 0;
    if (!ReadDigits(line, pos, number) || !SkipBlanks(line, pos) || !ReadDigits(line, pos, size))
        return false;
    // ReadDigits saturates at UINT32_MAX, so any overlong number lands above INT32_MAX and is
    // rejected here, as is 0.
    if (number < 1 || number > INT32_MAX)
        return false;
    message.m_nNumber = static_cast<int>(number);
    // size was saturated at UINT32_MAX, so the cast cannot wrap.
    message.m_nSize = static_cast<std::uint32_t>(size);
    return true;
}

// The lines of a scan listing, sorted by number; false when a line is not
// one or a number is listed twice.
bool ParseListing(std::string_view listing, std::vector<CPop3Session::ListedMessage>& messages)
{
    // One entry per line break plus one is the most lines the loop visits.
    messages.reserve(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')) + 1);
    // The <= makes the text after the last line break a line too: "1 120\r\n2 200" (12 bytes)
    // gives "1 120", then "2 200" from 7 to the end, and lineStart 13 ends the loop.
    for (std::size_t lineStart = 0; lineStart <= listing.size();) {
        const auto lineEnd = std::min(listing.find('\n', lineStart), listing.size());
        std::string_view line = listing.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The entry is added before it is parsed, so a failing line leaves a half-filled entry;
        // ReadListReply drops messages on false.
        if (!ParseListLine(line, messages.emplace_back()))
            return false;
        lineStart = lineEnd + 1;
    }
    const auto byNumber = [](const auto& a, const auto& b) { return a.m_nNumber < b.m_nNumber; };
    // Sorting lets FindListed binary-search and lets a duplicate number be found as two
    // neighbours.
    std::sort(messages.begin(), messages.end(), byNumber);
    const auto sameNumber = [](const auto& a, const auto& b) { return a.m_nNumber == b.m_nNumber; };
    return std::adjacent_find(messages.begin(), messages.end(), sameNumber) == messages.end();
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view upper)
{
    // Only text is upper-cased, so upper must be given in upper case: "stls" in a listing matches
    // "STLS", but a lower-case upper matches nothing.
    return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// The lines of a CAPA listing (status line first) after its status line,
// without the white space around them.
std::vector<std::string> CapabilityLines(std::string_view listing)
{
    std::vector<std::string> lines;
    // Starting after the first line break skips the status line; a listing with no line break
    // gives no lines.
    auto lineStart = listing.find('\n');
    while (lineStart != std::string_view::npos) {
        ++lineStart;
        const auto lineEnd = listing.find('\n', lineStart);
        std::string_view line =
            listing.substr(lineStart, lineEnd == std::string_view::npos ? listing.npos : lineEnd - lineStart);
        // Trimming with IsSpace also drops the CR before each LF.
        while (!line.empty() && IsSpace(line.back()))
            line.remove_suffix(1);
        while (!line.empty() && IsSpace(line.front()))
            line.remove_prefix(1);
        lines.emplace_back(line);
        // With lineEnd at npos this was the last line and the loop ends; otherwise the increment
        // at its top steps past the line break.
        lineStart = lineEnd;
    }
    return lines;
}

// True when one of the capability lines is upper, in any case.
bool ListsLine(const std::vector<std::string>& lines, std::string_view upper)
{
    return std::any_of(lines.begin(), lines.end(),
                       [upper](const std::string& line) { return EqualsIgnoringCase(line, upper); });
}

// True when a CAPA listing (status line first) has the line "STLS".
bool OffersStls(std::string_view listing)
{
    return ListsLine(CapabilityLines(listing), "STLS");
}

// A server's line as it may be quoted: no control characters, cut short.
std::string Printable(std::string_view line)
{
    return ShowableText(line, kReplyTextLimit);
}

// " It answered: reply" for a reason that quotes the server, or nothing
// when it said nothing.
std::string Answered(const std::string& reply)
{
    return reply.empty() ? std::string() : " It answered: " + reply;
}

const char* ReasonOf(EVerdict verdict)
{
    // Null means keep waiting; it comes from wait and from any verdict not named here.
    switch (verdict) {
    case EVerdict::idle:
        return CPop3Reasons::kStoppedAnswering;
    case EVerdict::tooSlow:
        return CPop3Reasons::kTooSlow;
    case EVerdict::cancelled:
        return CPop3Reasons::kCancelled;
    case EVerdict::wait:
        break;
    }
    return nullptr;
}

// A keep-waiting check for the socket layer that asks clock and notes its
// last verdict in stopped.
CSocketApi::KeepWaiting AskClock(CReplyClock& clock, EVerdict& stopped)
{
    // clock and stopped are captured by reference, so they must outlive the check; callers keep
    // both as locals around the one call that uses it. Judge is given 0 received bytes, as no
    // reply is being read.
    return [&clock, &stopped] {
        stopped = clock.Judge(Clock::now(), 0);
        return stopped == EVerdict::wait;
    };
}

} // namespace

CPop3Session::~CPop3Session()
{
    // Close sends QUIT only on a session not broken.
    if (m_bConnected)
        Close();
}

bool CPop3Session::Open(const std::string& host, const std::string& user, const std::string& password,
                        std::uint16_t port, const CConnectionSecurity& security)
{
    // Any earlier connection, or a socket held without a session, is closed first, so one object
    // can be opened again.
    if (m_bConnected || m_link.IsHeld())
        Close();
    // A line break inside the login or password would end the command early
    // and turn the rest into commands of its own.
    if (HasLineBreak(user) || HasLineBreak(password))
        return false;
    // Login runs only after the greeting was read, and after STLS when that mode is asked for.
    return OpenChannel(host, port, security) && Login(user, password);
}

bool CPop3Session::OpenConnected(CSocketApi::Handle connected, const std::string& user, const std::string& password)
{
    if (m_bConnected || m_link.IsHeld())
        Close();
    // A broken flag left by the previous connection would stop every command on this one.
    m_bBroken = false;
    m_link.Adopt(connected);
    // The handle is adopted before the check so that it is closed even when the login is refused
    // for a line break.
    if (HasLineBreak(user) || HasLineBreak(password)) {
        m_link.Close();
        return false;
    }
    return ReadGreeting("", {}) && Login(user, password);
}

bool CPop3Session::OpenChannel(const std::string& host, std::uint16_t port, const CConnectionSecurity& security)
{
    if (m_bConnected || m_link.IsHeld())
        Close();
    m_bBroken = false;
    if (!m_link.Create())
        return false;
    // stopped tells a timeout or cancel, which Break records with its reason, from a plain
    // connection failure, which leaves m_strLastReply as it was.
    CReplyClock clock = MakeClock(EWait::connect);
    EVerdict stopped = EVerdict::wait;
    if (!m_link.Connect(host, port, AskClock(clock, stopped)))
        return stopped == EVerdict::wait ? false : Break(ReasonOf(stopped));
    // With implicit TLS the handshake comes before the greeting, so the greeting is read over TLS.
    if (security.m_eMode == EConnectionSecurity::ImplicitTls && !StartTls(host, security))
        return false;
    return ReadGreeting(host, security);
}

bool CPop3Session::ReadGreeting(const std::string& host, const CConnectionSecurity& security)
{
    // m_bConnected must be set before reading, since ReadReply refuses an unconnected session;
    // m_bAwaitingGreeting lets ReadReply break without a reason when nothing at all arrived.
    m_bConnected = true;
    m_bAwaitingGreeting = true;
    const bool greeted = ReadLineReply();
    m_bAwaitingGreeting = false;
    // Any failure here closes the connection, with QUIT only when not broken, and keeps the reason
    // for the caller.
    if (greeted && (security.m_eMode != EConnectionSecurity::Stls || UpgradeWithStls(host, security)))
        return true;
    CloseKeepingReason();
    return false;
}

bool CPop3Session::Login(const std::string& user, const std::string& password)
{
    // PASS is sent only after USER is accepted; a refused USER or PASS leaves the server's status
    // line as the reason.
    if (SendAndReadLine("USER " + user + "\r\n") && SendAndReadLine("PASS " + password + "\r\n"))
        return true;
    CloseKeepingReason();
    return false;
}

bool CPop3Session::UpgradeWithStls(const std::string& host, const CConnectionSecurity& security)
{
    const std::string lead = "The server " + host;
    const std::string notSent = ", so the connection cannot be secured; the login was not sent.";
    const CReplyScanner::Shape capaShape{true, m_limits.m_nLineBytes, m_limits.m_nCapaBytes, m_limits.m_nCapaBytes};
    std::string capabilities;
    if (!SendCommand("CAPA\r\n"))
        return false;
    // A broken session already holds its reason; otherwise m_strLastReply holds the status line
    // ReadReply stored, which Answered quotes.
    if (!ReadReply(capaShape, capabilities))
        return m_bBroken
                   ? false
                   : StoreFailure(lead + " did not list its capabilities (CAPA)" + notSent + Answered(m_strLastReply));
    // Without STLS in the listing the open ends here, before any login could go out unencrypted.
    if (!OffersStls(capabilities))
        return StoreFailure(lead + " does not offer STLS" + notSent);
    if (!SendCommand("STLS\r\n"))
        return false;
    if (!ReadLineReply())
        return m_bBroken ? false : StoreFailure(lead + " refused STLS" + notSent + Answered(m_strLastReply));
    return StartTls(host, security);
}

bool CPop3Session::StartTls(const std::string& host, const CConnectionSecurity& security)
{
    CReplyClock clock = MakeClock(EWait::handshake);
    EVerdict stopped = EVerdict::wait;
    // m_nIdleMs bounds each silent handshake step, and the handshake clock bounds the handshake as
    // a whole.
    if (m_link.StartTls(host, security.m_strPinnedFingerprint, static_cast<unsigned>(m_limits.m_nIdleMs),
                        AskClock(clock, stopped)))
        return true;
    // The server now expects TLS, or the certificate is not to be trusted:
    // nothing more is said on this connection, not even QUIT.
    if (stopped != EVerdict::wait)
        Break(ReasonOf(stopped));
    else
        StoreFailure(m_link.GetTlsError());
    Abandon();
    return false;
}

void CPop3Session::Abandon()
{
    // Resets all per-connection state except m_bBroken and m_strLastReply, so the caller can still
    // read why the connection ended; OpenChannel and OpenConnected clear m_bBroken.
    m_bConnected = false;
    m_bListLoaded = false;
    m_bStatDone = false;
    m_bCapabilitiesAsked = false;
    m_capabilities.clear();
    m_ahead.clear();
    m_nAheadOctets = 0;
    m_strPending.clear();
    m_link.Close();
}

bool CPop3Session::Close()
{
    bool quitAccepted = false;
    // QUIT is tried only on a connection still in step; its own reply must not replace a stored
    // reason, unless QUIT broke the session, whose reason is then kept.
    if (m_bConnected && !m_bBroken) {
        const std::string reason = m_strLastReply;
        quitAccepted = SendAndReadLine("QUIT\r\n");
        if (!m_bBroken)
            m_strLastReply = reason;
    }
    Abandon();
    // Whether QUIT was accepted; the connection is closed either way.
    return quitAccepted;
}

void CPop3Session::CloseKeepingReason()
{
    // Close keeps the old reason only when QUIT did not break the session; this keeps it in every
    // case.
    const std::string reason = m_strLastReply;
    Close();
    m_strLastReply = reason;
}

bool CPop3Session::Stat(int& count, int& totalSize)
{
    if (!SendCommand("STAT\r\n") || !ReadStatReply(count, totalSize))
        return false;
    // Lets List skip a second STAT on this connection.
    m_bStatDone = true;
    return true;
}

bool CPop3Session::List()
{
    // STAT runs before the first LIST of a connection, which also sets m_nMessageCount.
    if (!m_bStatDone) {
        int count = 0;
        int size = 0;
        if (!Stat(count, size))
            return false;
    }
    if (!SendCommand("LIST\r\n"))
        return false;
    // ReadListReply clears m_listing before reading, so a failed LIST leaves no listing from
    // before.
    m_bListLoaded = ReadListReply();
    return m_bListLoaded;
}

bool CPop3Session::IsListed(int number) const
{
    return FindListed(number) != nullptr;
}

const CPop3Session::ListedMessage* CPop3Session::FindListed(int number) const
{
    if (!m_bListLoaded)
        return nullptr;
    // Binary search relies on m_listing being sorted by number, which ParseListing ensures.
    const auto found = std::lower_bound(m_listing.begin(), m_listing.end(), number,
                                        [](const ListedMessage& m, int n) { return m.m_nNumber < n; });
    return found != m_listing.end() && found->m_nNumber == number ? &*found : nullptr;
}

bool CPop3Session::GetMessageSize(int number, std::uint32_t& size)
{
    // Loads the listing on first use; a number not in it fails RETR, TOP and DELE before anything
    // is sent.
    if (!m_bListLoaded && !List())
        return false;
    const ListedMessage* message = FindListed(number);
    if (message == nullptr)
        return false;
    size = message->m_nSize;
    return true;
}

bool CPop3Session::Noop()
{
    return SendAndReadLine("NOOP\r\n");
}

bool CPop3Session::Retr(int number, CMessageText& out)
{
    return FetchMessage("RETR", number, out);
}

bool CPop3Session::Top(int number, CMessageText& out)
{
    return FetchMessage("TOP", number, out);
}

bool CPop3Session::Dele(int number)
{
    // The size is not used: the lookup only makes sure the number was listed.
    std::uint32_t size = 0;
    if (!GetMessageSize(number, size))
        return false;
    return SendAndReadLine("DELE " + std::to_string(number) + "\r\n");
}

bool CPop3Session::AskCapabilities()
{
    if (m_bBroken || !m_bConnected)
        return false;
    if (m_bCapabilitiesAsked)
        return true;
    // Marked before sending, so a failed CAPA is not sent again on this connection.
    m_bCapabilitiesAsked = true;
    if (!SendCommand("CAPA\r\n"))
        return false;
    const CReplyScanner::Shape capaShape{true, m_limits.m_nLineBytes, m_limits.m_nCapaBytes, m_limits.m_nCapaBytes};
    std::string listing;
    // With this set, a server that sends nothing at all to CAPA counts as one without capabilities
    // rather than a broken session.
    m_bSilenceAnswers = true;
    const bool listed = ReadReply(capaShape, listing);
    m_bSilenceAnswers = false;
    // On failure m_capabilities stays as Abandon left it, empty, so HasCapability finds nothing.
    if (listed)
        m_capabilities = CapabilityLines(listing);
    // A command sent ahead must not wait for the acknowledgement of the one
    // before it, which a server busy sending replies may hold back.
    if (HasCapability("PIPELINING"))
        m_link.SendAtOnce();
    // True means the session is still usable, not that CAPA was answered.
    return !m_bBroken;
}

bool CPop3Session::HasCapability(std::string_view name) const
{
    return ListsLine(m_capabilities, name);
}

bool CPop3Session::KeepRunning() const
{
    // Without a flag the session never counts as cancelled.
    return m_pKeepRunning == nullptr || m_pKeepRunning->load();
}

bool CPop3Session::HasRoomAhead(std::size_t octets) const
{
    // An empty queue takes any command, whatever its size, so a message larger than the budget can
    // still be asked ahead.
    if (m_ahead.empty())
        return true;
    // With the defaults, three RETRs of 1,500,000 octets: the first fits, the second makes
    // 3,000,000 of 4,194,304, the third would make 4,500,000 and is refused.
    return m_ahead.size() < m_limits.m_nAheadCommands && m_nAheadOctets + octets <= m_limits.m_nAheadBytes;
}

bool CPop3Session::AskAhead(int number, bool headerOnly)
{
    // Needs a live, uncancelled session, a server that listed PIPELINING, and a number from the
    // loaded listing.
    if (m_bBroken || !m_bConnected || !KeepRunning() || !HasCapability("PIPELINING"))
        return false;
    const ListedMessage* message = FindListed(number);
    if (message == nullptr)
        return false;
    // TOP counts at most m_nTopEstimateBytes: a 100,000-octet message counts 16,384 for TOP and
    // 100,000 for RETR.
    const std::size_t octets =
        headerOnly ? std::min<std::size_t>(message->m_nSize, m_limits.m_nTopEstimateBytes) : message->m_nSize;
    if (!HasRoomAhead(octets))
        return false;
    const std::string line =
        (headerOnly ? "TOP " : "RETR ") + std::to_string(number) + (headerOnly ? " 0\r\n" : "\r\n");
    // Replies already owed may be on their way: only a command with none
    // owed has to find nothing waiting.
    if (m_ahead.empty() ? !SendCommand(line) : !m_link.Send(line.data(), line.size()))
        return m_bBroken ? false : Break(CPop3Reasons::kConnectionLost);
    // Queue order is the order the replies will arrive; the listed size bounds the reply, octets
    // counts against the budget.
    m_ahead.push_back({number, headerOnly, message->m_nSize, octets});
    m_nAheadOctets += octets;
    return true;
}

bool CPop3Session::IsAskedAhead(int number, bool headerOnly) const
{
    return std::any_of(m_ahead.begin(), m_ahead.end(), [number, headerOnly](const Ahead& ahead) {
        return ahead.m_nNumber == number && ahead.m_bHeaderOnly == headerOnly;
    });
}

bool CPop3Session::ReadAhead(int number, bool headerOnly, CMessageText& out)
{
    // The wanted command must be in m_ahead, as FetchMessage checks with IsAskedAhead; replies
    // queued before it are read and dropped in order.
    for (;;) {
        const Ahead ahead = m_ahead.front();
        m_ahead.pop_front();
        m_nAheadOctets -= ahead.m_nOctets;
        if (ahead.m_nNumber == number && ahead.m_bHeaderOnly == headerOnly)
            return ReadMessageReply(&out, ahead.m_nSize, headerOnly);
        // A dropped reply returns false even when read in full, so only a broken session stops the
        // loop; a negative reply keeps the session in step.
        if (!ReadMessageReply(nullptr, ahead.m_nSize, ahead.m_bHeaderOnly) && m_bBroken)
            return false;
    }
}

bool CPop3Session::DropOwed()
{
    // Once cancelled, the replies owed share one wait, so that dropping them
    // takes no longer than one cancel grace.
    std::optional<CReplyClock> shared;
    if (!KeepRunning())
        shared.emplace(MakeClock(EWait::multiLine));
    // Stops at the first reply that breaks the session, as the rest can no longer be matched to
    // commands.
    while (!m_ahead.empty() && !m_bBroken) {
        const Ahead ahead = m_ahead.front();
        m_ahead.pop_front();
        m_nAheadOctets -= ahead.m_nOctets;
        // Only the reading matters here, to keep the session in step; the results are not wanted.
        ReadMessageReply(nullptr, ahead.m_nSize, ahead.m_bHeaderOnly, shared ? &*shared : nullptr);
    }
    return !m_bBroken;
}

bool CPop3Session::FetchMessage(const char* command, int number, CMessageText& out)
{
    std::uint32_t size = 0;
    if (!GetMessageSize(number, size))
        return false;
    // TOP is sent with 0 lines, so its reply is the header and blank line only.
    const bool headerOnly = std::string_view(command) == "TOP";
    // A command asked ahead is not sent again; its reply is taken from the queue.
    if (IsAskedAhead(number, headerOnly))
        return ReadAhead(number, headerOnly, out);
    std::string line = std::string(command) + " " + std::to_string(number);
    if (headerOnly)
        line += " 0";
    if (!SendCommand(line + "\r\n"))
        return false;
    return ReadMessageReply(&out, size, headerOnly);
}

bool CPop3Session::SendCommand(const std::string& line)
{
    // DropOwed reads every reply still owed, so the next reply read belongs to this command.
    if (m_bBroken || !m_bConnected || !DropOwed())
        return false;
    // Nothing may be waiting before a command: a reply ahead of its command,
    // or a close, puts every later reply out of step.
    bool waiting = false;
    // A zero timeout only asks whether anything is already waiting.
    if (!m_link.WaitReadable(waiting, 0))
        return Break(CPop3Reasons::kConnectionLost);
    if (waiting) {
        char bytes[kPeekBytes];
        // A few bytes are read only to tell a close (0) and an error (below 0) from data that was
        // not asked for.
        const int received = m_link.Receive(bytes, sizeof bytes);
        return Break(received == 0  ? CPop3Reasons::kClosed
                     : received < 0 ? CPop3Reasons::kConnectionLost
                                    : CPop3Reasons::kUnsolicited);
    }
    if (!m_link.Send(line.data(), line.size()))
        return Break(CPop3Reasons::kConnectionLost);
    return true;
}

bool CPop3Session::SendAndReadLine(const std::string& line)
{
    return SendCommand(line) && ReadLineReply();
}

bool CPop3Session::StoreFailure(std::string text)
{
    // Always false, so callers can return its result directly.
    m_strLastReply = std::move(text);
    return false;
}

bool CPop3Session::Break(const char* reason)
{
    // Once broken, SendCommand and ReadReply refuse everything and Close sends no QUIT, until the
    // next open.
    m_bBroken = true;
    return StoreFailure(reason);
}

CReplyClock CPop3Session::MakeClock(EWait wait) const
{
    return CReplyClock(m_limits, wait, m_pKeepRunning, Clock::now());
}

bool CPop3Session::ReadLineReply()
{
    std::string reply;
    return ReadReply({false, m_limits.m_nLineBytes, m_limits.m_nLineBytes, m_limits.m_nLineBytes}, reply);
}

bool CPop3Session::ReadStatReply(int& count, int& totalSize)
{
    std::string reply;
    if (!ReadReply({false, m_limits.m_nLineBytes, m_limits.m_nLineBytes, m_limits.m_nLineBytes}, reply))
        return false;
    std::uint64_t messages = 0;
    std::uint64_t octets = 0;
    // A positive STAT that cannot be parsed fails with the reply quoted, but the session stays in
    // step.
    if (!ParseStat(reply, messages, octets))
        return StoreFailure(CPop3Reasons::kBadStat + Printable(reply));
    // ToInt clamps, so counts above 2^31 - 1 report INT32_MAX.
    count = ToInt(messages);
    m_nMessageCount = count;
    totalSize = ToInt(octets);
    return true;
}

bool CPop3Session::ReadListReply()
{
    m_listing.clear();
    std::string reply;
    if (!ReadReply({true, m_limits.m_nLineBytes, m_limits.m_nListBytes, m_limits.m_nListBytes}, reply))
        return false;
    // The listing starts after the status line; a reply with no line break is a status line alone
    // and gives an empty listing.
    const auto statusEnd = reply.find('\n');
    std::vector<ListedMessage> listing;
    // m_listing is replaced only once the whole listing parsed, so a failed parse leaves it empty.
    if (statusEnd != std::string::npos && !ParseListing(std::string_view(reply).substr(statusEnd + 1), listing))
        return StoreFailure(CPop3Reasons::kBadListing);
    m_listing = std::move(listing);
    return true;
}

bool CPop3Session::ReadMessageReply(CMessageText* out, std::uint32_t size, bool headerOnly, CReplyClock* clock)
{
    // A listed size of 1000 gives a bound of 2 * 1000 + 65536 = 67536; TOP keeps at most min(2
    // MiB, bound), a dropped reply keeps 0.
    const std::size_t bound = m_limits.MessageBound(size);
    const std::size_t keep = out == nullptr ? 0 : headerOnly ? std::min(m_limits.m_nHeaderKeepBytes, bound) : bound;
    // A kept RETR also gives the scanner size + kReplySlack, its listed size with room for status
    // line and terminator; TOP and dropped replies give 0.
    const CReplyScanner::Shape shape{true, m_limits.m_nLineBytes, bound, keep,
                                     headerOnly || out == nullptr ? 0 : std::size_t(size) + kReplySlack};
    std::string reply;
    // With out null the reply has been read and thrown away, and false is returned either way.
    if (!ReadReply(shape, reply, clock) || out == nullptr)
        return false;
    // Cutting the status line leaves out holding only the message; a reply with no line break sets
    // empty text, which still counts as text.
    const auto statusEnd = reply.find('\n');
    if (statusEnd == std::string::npos)
        reply.clear();
    else
        reply.erase(0, statusEnd + 1);
    out->SetText(std::move(reply));
    return true;
}

CReplyScanner::EState CPop3Session::TakeBytes(CReplyScanner& scanner, std::string_view bytes)
{
    // With replies still owed, bytes the scanner refused as unsolicited start the next owed reply:
    // they go to m_strPending, past the count GetTotal grew by, and this reply counts as complete.
    const std::size_t before = scanner.GetTotal();
    const EState state = scanner.Take(bytes);
    if (state != EState::unsolicited || m_ahead.empty())
        return state;
    m_strPending.assign(bytes.substr(scanner.GetTotal() - before));
    return EState::complete;
}

bool CPop3Session::ReadReply(const CReplyScanner::Shape& shape, std::string& text, CReplyClock* sharedClock)
{
    if (m_bBroken || !m_bConnected)
        return false;
    CReplyScanner scanner(shape);
    // A caller's clock, when given, replaces the own one, so several replies can share one
    // deadline, as DropOwed does after a cancel.
    CReplyClock ownClock = MakeClock(shape.m_bMultiLine ? EWait::multiLine : EWait::line);
    CReplyClock& clock = sharedClock != nullptr ? *sharedClock : ownClock;
    m_receiveBuffer.resize(kReceiveChunk);
    EState state = EState::reading;
    // Bytes left over from the previous reply are fed first and may already complete this one.
    if (!m_strPending.empty()) {
        // Moved out and cleared first because TakeBytes may fill m_strPending again.
        const std::string pending = std::move(m_strPending);
        m_strPending.clear();
        state = TakeBytes(scanner, pending);
    }
    while (state == EState::reading) {
        const char* reason = WaitForData(clock, scanner.GetTotal());
        int received = 0;
        if (reason == nullptr) {
            received = m_link.Receive(m_receiveBuffer.data(), m_receiveBuffer.size());
            if (received <= 0)
                reason = received == 0 ? CPop3Reasons::kClosed : CPop3Reasons::kConnectionLost;
        }
        if (reason != nullptr) {
            // A greeting of which nothing came at all says nothing of the
            // server: the caller shows its own words for that.
            if (m_bAwaitingGreeting && scanner.GetTotal() == 0 && reason != CPop3Reasons::kCancelled) {
                m_bBroken = true;
                return false;
            }
            // A server that never answers a question it need not know is
            // one without that answer (CAPA).
            if (m_bSilenceAnswers && scanner.GetTotal() == 0 && reason == CPop3Reasons::kStoppedAnswering)
                return StoreFailure(reason);
            // Any other timeout, cancel, close or error breaks the session with its reason.
            return Break(reason);
        }
        // Tells the clock that data arrived now, before the bytes are scanned.
        clock.NoteData(Clock::now());
        state = TakeBytes(scanner, std::string_view(m_receiveBuffer.data(), static_cast<std::size_t>(received)));
    }
    if (state == EState::tooLong)
        return Break(CPop3Reasons::kTooLong);
    if (state == EState::unsolicited)
        return Break(CPop3Reasons::kUnsolicited);
    // A complete reply in step that is not positive becomes the reason, in printable, shortened
    // form; the session stays usable.
    if (!CReplyScanner::IsPositive(scanner.GetStatusLine()))
        return StoreFailure(Printable(scanner.GetStatusLine()));
    text = scanner.TakeText();
    return true;
}

const char* CPop3Session::WaitForData(CReplyClock& clock, std::size_t received)
{
    // The slice is at least 1 ms and at most the idle limit: with the defaults, min(50, 2000) = 50
    // ms per wait.
    const auto slice = static_cast<unsigned>(std::max(1, std::min(m_limits.m_nWaitSliceMs, m_limits.m_nIdleMs)));
    for (;;) {
        // The clock is asked before each wait, so a deadline or cancel is seen within one slice.
        if (const char* reason = ReasonOf(clock.Judge(Clock::now(), received)))
            return reason;
        bool ready = false;
        // Failure here is a socket error; a slice that ends with nothing readable just loops.
        if (!m_link.WaitReadable(ready, slice))
            return CPop3Reasons::kConnectionLost;
        if (ready)
            return nullptr;
    }
}
