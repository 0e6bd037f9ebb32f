/*
 * Carries termination signals into the Qt event loop through a socket pair. The handler only
 * writes one byte. A QSocketNotifier on the other end then runs OnReadable inside the event loop,
 * and OnReadable emits Signalled. The pair is process-wide, so only the first live instance
 * installs the handlers.
 */
#include "ui/QuitOnSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pair of connected sockets: the handler writes to [0], the event loop
// reads [1].
int g_sockets[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    const auto written = ::write(g_sockets[0], &byte, 1);
    static_cast<void>(written);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

CQuitOnSignal::CQuitOnSignal(QObject* parent) : QObject(parent)
{
    // Creation does nothing when the pair is already open from another instance or socketpair
    // fails. m_pNotifier then stays null, so this instance's destructor leaves the handlers and
    // sockets alone.
    if (g_sockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0)
        return;
    m_pNotifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CQuitOnSignal::OnReadable);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume rather than fail.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

CQuitOnSignal::~CQuitOnSignal()
{
    if (m_pNotifier == nullptr)
        return;
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    // Resetting to -1 lets a later instance open a new pair.
    g_sockets[0] = g_sockets[1] = -1;
}

void CQuitOnSignal::OnReadable()
{
    char byte = 0;
    // Drains one byte per notification. Bytes still waiting keep the socket readable, so each
    // signal leads to its own Signalled.
    const auto count = ::read(g_sockets[1], &byte, 1);
    static_cast<void>(count);
    emit Signalled();
}
