#include "mail/Pop3Session.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kMultiLineEnd = "\r\n.\r\n";
constexpr std::size_t kLineBuffer = 1000;
constexpr std::size_t kStatBuffer = 100;
constexpr std::size_t kListBytesPerMessage = 14;
constexpr std::size_t kReplySlack = 100;
constexpr std::size_t kSmallGrowth = 4096;
constexpr std::size_t kMessageGrowth = 32000;
// First buffers are sized from what the server announced; a server that
// announces absurd sizes must not make us allocate them up front.
constexpr std::size_t kMaxFirstBuffer = 64u << 20;
constexpr std::uint32_t kHeaderBufferHint = 16u << 10;
// The most one receive takes in.
constexpr std::size_t kReceiveChunk = 64u << 10;

bool IsPositive(std::string_view reply)
{
    return reply.size() >= 3 && reply[0] == '+' && std::toupper(static_cast<unsigned char>(reply[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(reply[2])) == 'K';
}

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips white space, then reads decimal digits up to the first non-digit;
// 0 when there are none. Saturates instead of overflowing.
std::uint64_t ReadNumber(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    std::uint64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[pos] - '0'), UINT32_MAX);
    return value;
}

int ToInt(std::uint64_t value)
{
    return static_cast<int>(std::min<std::uint64_t>(value, INT32_MAX));
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// True when a CAPA listing (status line first) has the line "STLS".
bool OffersStls(std::string_view listing)
{
    auto lineStart = listing.find('\n');
    while (lineStart != std::string_view::npos) {
        ++lineStart;
        const auto lineEnd = listing.find('\n', lineStart);
        std::string_view line = listing.substr(lineStart, lineEnd == std::string_view::npos ? listing.npos
                                                                                             : lineEnd - lineStart);
        while (!line.empty() && IsSpace(line.back()))
            line.remove_suffix(1);
        while (!line.empty() && IsSpace(line.front()))
            line.remove_prefix(1);
        if (EqualsIgnoringCase(line, "STLS"))
            return true;
        lineStart = lineEnd;
    }
    return false;
}

// " It answered: reply" (without its line end) for a reason that quotes
// the server, or nothing when it said nothing.
std::string Answered(std::string reply)
{
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n'))
        reply.pop_back();
    return reply.empty() ? std::string() : " It answered: " + reply;
}

} // namespace

CPop3Session::~CPop3Session()
{
    if (m_bConnected)
        Close();
}

bool CPop3Session::Open(const std::string& host, const std::string& user, const std::string& password,
                        std::uint16_t port, const CConnectionSecurity& security)
{
    if (m_bConnected || m_link.IsHeld())
        Close();
    // A line break inside the login or password would end the command early
    // and turn the rest into commands of its own.
    if (HasLineBreak(user) || HasLineBreak(password))
        return false;
    if (!OpenChannel(host, port, security))
        return false;
    if (SendAndReadLine("USER " + user + "\r\n") && SendAndReadLine("PASS " + password + "\r\n"))
        return true;
    Close();
    return false;
}

bool CPop3Session::OpenChannel(const std::string& host, std::uint16_t port, const CConnectionSecurity& security)
{
    if (m_bConnected || m_link.IsHeld())
        Close();
    if (!m_link.Create() || !m_link.Connect(host, port))
        return false;
    if (security.m_eMode == EConnectionSecurity::ImplicitTls && !StartTls(host, security))
        return false;
    m_bConnected = true;
    if (ReadLineReply() && (security.m_eMode != EConnectionSecurity::Stls || UpgradeWithStls(host, security)))
        return true;
    Close();
    return false;
}

bool CPop3Session::UpgradeWithStls(const std::string& host, const CConnectionSecurity& security)
{
    const std::string lead = "The server " + host;
    const std::string notSent = ", so the connection cannot be secured; the login was not sent.";
    std::string capabilities;
    if (!SendCommand("CAPA\r\n"))
        return false;
    if (!ReadUntil(capabilities, kLineBuffer, kMultiLineEnd, kSmallGrowth))
        return StoreFailure(lead + " did not list its capabilities (CAPA)" + notSent + Answered(m_strLastReply));
    if (!OffersStls(capabilities))
        return StoreFailure(lead + " does not offer STLS" + notSent);
    if (!SendCommand("STLS\r\n"))
        return false;
    if (!ReadLineReply())
        return StoreFailure(lead + " refused STLS" + notSent + Answered(m_strLastReply));
    return StartTls(host, security);
}

bool CPop3Session::StartTls(const std::string& host, const CConnectionSecurity& security)
{
    if (m_link.StartTls(host, security.m_strPinnedFingerprint, static_cast<unsigned>(m_nTimeout)))
        return true;
    // The server now expects TLS, or the certificate is not to be trusted:
    // nothing more is said on this connection, not even QUIT.
    StoreFailure(m_link.GetTlsError());
    Abandon();
    return false;
}

void CPop3Session::Abandon()
{
    m_bConnected = false;
    m_bListLoaded = false;
    m_bStatDone = false;
    m_link.Close();
}

bool CPop3Session::Close()
{
    bool quitAccepted = false;
    if (m_bConnected) {
        SendCommand("QUIT\r\n");
        const std::string reason = m_strLastReply;
        quitAccepted = ReadLineReply();
        m_strLastReply = reason;
        m_bConnected = false;
        m_bListLoaded = false;
        m_bStatDone = false;
    }
    m_link.Close();
    return quitAccepted;
}

bool CPop3Session::Stat(int& count, int& totalSize)
{
    if (!SendCommand("STAT\r\n") || !ReadStatReply(count, totalSize))
        return false;
    m_bStatDone = true;
    return true;
}

bool CPop3Session::List()
{
    if (!m_bStatDone) {
        int count = 0;
        int size = 0;
        if (!Stat(count, size))
            return false;
    }
    if (!SendCommand("LIST\r\n"))
        return false;
    m_bListLoaded = ReadListReply(m_nMessageCount);
    return m_bListLoaded;
}

bool CPop3Session::GetMessageSize(int number, std::uint32_t& size)
{
    if (!m_bListLoaded && !List())
        return false;
    if (number < 1 || static_cast<std::size_t>(number) > m_sizes.size())
        return false;
    size = m_sizes[static_cast<std::size_t>(number) - 1];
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
    std::uint32_t size = 0;
    if (!GetMessageSize(number, size))
        return false;
    return SendAndReadLine("DELE " + std::to_string(number) + "\r\n");
}

bool CPop3Session::FetchMessage(const char* command, int number, CMessageText& out)
{
    std::uint32_t size = 0;
    if (!GetMessageSize(number, size))
        return false;
    std::string line = std::string(command) + " " + std::to_string(number);
    if (std::string_view(command) == "TOP")
        line += " 0";
    if (!SendCommand(line + "\r\n"))
        return false;
    // A header is a small part of its message: its buffer need not start
    // at the whole message's size.
    return ReadMessageReply(out, std::string_view(command) == "TOP" ? std::min(size, kHeaderBufferHint) : size);
}

bool CPop3Session::SendCommand(const std::string& line)
{
    return m_link.Send(line.data(), line.size());
}

bool CPop3Session::SendAndReadLine(const std::string& line)
{
    return SendCommand(line) && ReadLineReply();
}

bool CPop3Session::StoreFailure(std::string text)
{
    m_strLastReply = std::move(text);
    return false;
}

bool CPop3Session::ReadLineReply()
{
    std::string reply;
    return ReadUntil(reply, kLineBuffer, kLineEnd, kSmallGrowth);
}

bool CPop3Session::ReadStatReply(int& count, int& totalSize)
{
    std::string reply;
    if (!ReadUntil(reply, kStatBuffer, kLineEnd, kSmallGrowth))
        return false;
    if (reply.compare(0, 3, "+OK") != 0)
        return false;
    auto blank = std::find_if(reply.begin(), reply.end(), IsBlankOrTab);
    if (blank == reply.end())
        return false;
    std::size_t pos = static_cast<std::size_t>(blank - reply.begin()) + 1;
    const int messages = ToInt(ReadNumber(reply, pos));
    count = messages;
    m_nMessageCount = messages;
    blank = std::find_if(reply.begin() + static_cast<std::ptrdiff_t>(blank - reply.begin()) + 1, reply.end(),
                         IsBlankOrTab);
    if (blank == reply.end())
        return false;
    pos = static_cast<std::size_t>(blank - reply.begin()) + 1;
    totalSize = ToInt(ReadNumber(reply, pos));
    return true;
}

bool CPop3Session::ReadListReply(int expectedCount)
{
    const std::size_t expected = static_cast<std::size_t>(std::max(expectedCount, 0));
    std::string reply;
    const std::size_t capacity = std::min(expected * kListBytesPerMessage + kReplySlack, kMaxFirstBuffer);
    if (!ReadUntil(reply, capacity, kMultiLineEnd, kSmallGrowth))
        return false;
    m_sizes.clear();
    m_sizes.reserve(std::min(expected, capacity));
    const auto statusEnd = reply.find('\n');
    if (statusEnd == std::string::npos)
        return true;
    // Each line is "number size [anything]": the number says whose size it
    // is, so extra text and any order of lines are read correctly. A number
    // beyond both the announced count and the lines received is ignored, so
    // a broken listing cannot make the table huge.
    const std::string_view listing = std::string_view(reply).substr(statusEnd + 1);
    const std::size_t lines = static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')) + 1;
    const std::size_t limit = std::max(expected, lines);
    std::size_t lineStart = 0;
    while (lineStart < listing.size()) {
        auto lineEnd = listing.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = listing.size();
        const std::string_view line = listing.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        std::size_t pos = 0;
        while (pos < line.size() && IsSpace(line[pos]))
            ++pos;
        if (pos >= line.size() || !IsDigit(line[pos]))
            continue;
        const std::uint64_t number = ReadNumber(line, pos);
        if (pos >= line.size() || !IsBlankOrTab(line[pos]))
            continue;
        const std::uint64_t size = ReadNumber(line, pos);
        if (number < 1 || number > limit)
            continue;
        if (m_sizes.size() < number)
            m_sizes.resize(number, 0);
        m_sizes[number - 1] = static_cast<std::uint32_t>(size);
    }
    return true;
}

bool CPop3Session::ReadMessageReply(CMessageText& out, std::uint32_t size)
{
    std::string reply;
    const std::size_t capacity = std::min<std::size_t>(std::size_t(size) + kReplySlack, kMaxFirstBuffer);
    if (!ReadUntil(reply, capacity, kMultiLineEnd, kMessageGrowth))
        return false;
    const auto statusEnd = reply.find('\n');
    if (statusEnd == std::string::npos)
        reply.clear();
    else
        reply.erase(0, statusEnd + 1);
    out.SetText(std::move(reply));
    return true;
}

bool CPop3Session::ReadUntil(std::string& reply, std::size_t capacity, std::string_view terminator,
                             std::size_t growthStep)
{
    const bool multiLine = terminator == kMultiLineEnd;
    bool firstLineJudged = false;
    // Only reserved, never filled ahead: room sized from an announced
    // message size costs no memory beyond what actually arrives. What
    // arrives is appended in place, so a message is held once.
    std::string data;
    data.reserve(std::max<std::size_t>(capacity, 2));
    m_receiveBuffer.resize(kReceiveChunk);
    for (;;) {
        bool ready = false;
        if (!m_link.WaitReadable(ready, static_cast<unsigned>(m_nTimeout)) || !ready)
            return StoreFailure(std::move(data));
        const int received = m_link.Receive(m_receiveBuffer.data(), m_receiveBuffer.size());
        if (received <= 0)
            return StoreFailure(std::move(data));
        const auto count = static_cast<std::size_t>(received);
        if (data.size() + count > data.capacity())
            data.reserve(data.capacity() + std::max({growthStep, data.capacity() / 2, count}));
        data.append(m_receiveBuffer.data(), count);
        if (multiLine && !firstLineJudged) {
            // A negative status line ends a multi-line reply: no listing or
            // message follows it, so there is nothing to wait for.
            const auto firstLineEnd = data.find(kLineEnd);
            if (firstLineEnd != std::string::npos) {
                if (!IsPositive(data))
                    return StoreFailure(data.substr(0, firstLineEnd + kLineEnd.size()));
                firstLineJudged = true;
            }
        }
        if (data.size() < terminator.size() ||
            std::string_view(data).substr(data.size() - terminator.size()) != terminator)
            continue;
        data.resize(data.size() - terminator.size());
        if (!IsPositive(data))
            return StoreFailure(std::move(data));
        reply = std::move(data);
        return true;
    }
}
