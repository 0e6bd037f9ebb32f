// The POP3 session against a server that sends the input. The input is cut
// at every 0x1E byte into the pieces the server sends: the first as soon as
// the connection is up (the greeting), each further one after the client's
// next command line; after the last piece the server hangs up. The client
// is a whole session as a check runs it: greeting, USER, PASS, STAT, LIST,
// TOP and RETR of the first listed messages, DELE, NOOP and QUIT.
//
// Beyond never crashing or hanging, it checks what the session promises: no
// reply holds more than its bound, no reason carries a control character,
// and a broken session sends nothing more.

#include "mail/MessageText.h"
#include "mail/Pop3Session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr char kPieceEnd = '\x1e';
// How many listed messages the client reads.
constexpr std::size_t kMessagesRead = 3;

// Short waits, so that an input that leaves the client waiting costs little,
// and small byte bounds, so that short inputs can reach them.
CPop3Limits FuzzLimits()
{
    CPop3Limits limits;
    limits.m_nIdleMs = 30;
    limits.m_nLineReplyMs = 300;
    limits.m_nSlowReplyAfterMs = 300;
    limits.m_nWaitSliceMs = 10;
    limits.m_nLineBytes = 256;
    limits.m_nCapaBytes = 1024;
    limits.m_nListBytes = 2048;
    limits.m_nHeaderKeepBytes = 512;
    limits.m_nMessageSlackBytes = 1024;
    limits.m_nMessageCapBytes = 4096;
    return limits;
}

std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<char>(data[i]) == kPieceEnd)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    return pieces;
}

// Reads the client's next command line into received; false when the
// client hung up.
bool ReadCommand(int end, std::string& received, std::size_t& used)
{
    char buffer[512];
    while (received.find("\r\n", used) == std::string::npos) {
        const auto got = recv(end, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    used = received.find("\r\n", used) + 2;
    return true;
}

// Sends the pieces, each after a command; records all the client wrote.
void Serve(int end, const std::vector<std::string>& pieces, std::string& received)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !ReadCommand(end, received, used))
            break;
        if (!pieces[i].empty() && send(end, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) < 0)
            break;
    }
    shutdown(end, SHUT_WR);
    char buffer[512];
    for (auto got = recv(end, buffer, sizeof buffer, 0); got > 0; got = recv(end, buffer, sizeof buffer, 0))
        received.append(buffer, static_cast<std::size_t>(got));
    close(end);
}

void Require(bool holds)
{
    if (!holds)
        std::abort();
}

bool IsShowable(const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

// Runs one command of the session: a broken session must fail it at once,
// and whatever the reason, it is fit to be shown.
template <typename Command>
bool Run(CPop3Session& session, Command command)
{
    const bool brokenBefore = session.IsBroken();
    const bool done = command();
    Require(!(brokenBefore && done));
    Require(IsShowable(session.GetLastReply()));
    return done;
}

void ReadMessages(CPop3Session& session, const CPop3Limits& limits)
{
    const std::vector<CPop3Session::ListedMessage> listing = session.GetListing();
    for (std::size_t i = 0; i < listing.size() && i < kMessagesRead; ++i) {
        const CPop3Session::ListedMessage message = listing[i];
        CMessageText header;
        if (Run(session, [&] { return session.Top(message.m_nNumber, header); }))
            Require(header.GetText().size() <= limits.m_nHeaderKeepBytes);
        CMessageText whole;
        if (Run(session, [&] { return session.Retr(message.m_nNumber, whole); }))
            Require(whole.GetText().size() <= limits.MessageBound(message.m_nSize));
    }
}

void RunSession(CPop3Session& session, const CPop3Limits& limits)
{
    int count = 0;
    int octets = 0;
    Run(session, [&] { return session.Stat(count, octets); });
    if (Run(session, [&] { return session.List(); }))
        ReadMessages(session, limits);
    if (!session.GetListing().empty())
        Run(session, [&] { return session.Dele(session.GetListing().front().m_nNumber); });
    Run(session, [&] { return session.Noop(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    const std::vector<std::string> pieces = Pieces(data, size);
    std::string received;
    std::thread server(Serve, ends[1], std::cref(pieces), std::ref(received));

    const CPop3Limits limits = FuzzLimits();
    CPop3Session session;
    session.SetLimits(limits);
    if (session.OpenConnected(ends[0], "joe", "secret"))
        RunSession(session, limits);
    Require(IsShowable(session.GetLastReply()));
    // A session that broke after logging in commits nothing: QUIT, which
    // only the Close below could send, never goes out.
    const bool brokenWhileOpen = session.IsConnected() && session.IsBroken();
    const bool quitAccepted = session.Close();
    server.join();
    if (brokenWhileOpen)
        Require(!quitAccepted && received.find("QUIT") == std::string::npos);
    return 0;
}
