// The single window's channel on a local socket.
#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Message: 'R' (come forward) or 'P' and a path's bytes; the writer's
// shutdown ends it. Answer: "ok".
constexpr qsizetype MaxMessageBytes = 16 * 1024;
constexpr int AnswerWaitMs = 3000;
constexpr int MessageWaitMs = 1000;

bool socketAddress(const QByteArray &name, sockaddr_un &address, socklen_t &length)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace.
    if (name.isEmpty() || qsizetype(sizeof address.sun_path) - 1 < name.size())
        return false;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    return true;
}

// Anyone may bind a name in the abstract namespace: talk only to ourselves.
bool peerIsThisUser(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// Waits up to `ms` for `fd` to be readable; false on time-out or error.
bool waitReadable(int fd, int ms)
{
    pollfd p {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Everything up to the other side's shutdown, within `ms` and `limit`
// bytes; empty optional when it doesn't end in time or runs over.
std::optional<QByteArray> readToEnd(int fd, int ms, qsizetype limit)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        if (!waitReadable(fd, ms))
            return std::nullopt;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        if (bytes.size() > limit)
            return std::nullopt;
    }
}
} // namespace

QByteArray instanceChannelName(const QString &dataFolder)
{
    const QByteArray folder = QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return "tilvaro-" + QByteArray::number(::getuid()) + '-' + folder.left(32);
}

InstanceChannel::InstanceChannel(QByteArray name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

InstanceChannel::~InstanceChannel()
{
    if (m_listener >= 0)
        ::close(m_listener);
}

InstanceChannel::Start InstanceChannel::start(const std::optional<QByteArray> &picture)
{
    sockaddr_un address {};
    socklen_t length = 0;
    if (!socketAddress(m_name, address, length))
        return Start::First;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
            return Start::First;
        if (::connect(client, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
            // Somebody listens. Another user squatting the name gets
            // nothing, and this start goes on without the channel.
            bool handed = false;
            if (peerIsThisUser(client)) {
                const QByteArray message = picture ? QByteArray("P") + *picture : QByteArray("R");
                if (writeAll(client, message) && ::shutdown(client, SHUT_WR) == 0) {
                    const std::optional<QByteArray> answer = readToEnd(client, AnswerWaitMs, 16);
                    handed = answer && *answer == "ok";
                }
            }
            ::close(client);
            return handed ? Start::HandedOver : Start::First;
        }
        ::close(client);

        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_listener < 0)
            return Start::First;
        if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), length) == 0
            && ::listen(m_listener, 8) == 0) {
            m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptOne(); });
            return Start::First;
        }
        // Taken between our connect and bind: another start was quicker.
        // Ask it, once.
        ::close(m_listener);
        m_listener = -1;
    }
    return Start::First;
}

void InstanceChannel::acceptOne()
{
    const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    std::optional<QByteArray> message;
    if (peerIsThisUser(peer))
        message = readToEnd(peer, MessageWaitMs, MaxMessageBytes);
    const bool understood = message && !message->isEmpty()
        && ((message->front() == 'R' && message->size() == 1)
            || (message->front() == 'P' && message->size() > 1 && message->at(1) == '/' && !message->contains('\0')));
    // The other start gets its answer before anything here may ask the
    // player a question.
    if (understood)
        writeAll(peer, "ok");
    ::close(peer);
    if (!understood)
        return;
    const QByteArray path = message->mid(1);
    QTimer::singleShot(0, this, [this, path] {
        emit activationRequested();
        if (!path.isEmpty())
            emit pictureHandedOver(path);
    });
}
