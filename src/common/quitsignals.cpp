// Signals to the event loop through a self-pipe: the handler only writes the
// signal's number to a socket, which is all a handler may safely do.
#include "common/quitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::array<int, 3> CaughtSignals {SIGTERM, SIGHUP, SIGINT};
int SignalSockets[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nonblocking: a full socket drops the byte, and one pending is enough.
    [[maybe_unused]] const ssize_t written = ::write(SignalSockets[0], &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (SignalSockets[0] >= 0)
        throw std::logic_error("only one QuitSignals at a time");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, SignalSockets) != 0)
        throw std::runtime_error("no socket pair for the quit signals");
    m_notifier = new QSocketNotifier(SignalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readPending(); });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : CaughtSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : CaughtSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    ::close(SignalSockets[0]);
    ::close(SignalSockets[1]);
    SignalSockets[0] = SignalSockets[1] = -1;
}

void QuitSignals::readPending()
{
    unsigned char byte = 0;
    while (::read(SignalSockets[1], &byte, 1) == 1)
        emit quitRequested(int(byte));
}
