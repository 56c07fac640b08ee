// The single window's lock and channel.
#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {
// Message: 'R' (come forward) or 'P' and a path's bytes; the writer's
// shutdown ends it. Answer: "ok".
constexpr qsizetype MaxMessageBytes = 1 + MaxPicturePathBytes;
constexpr qsizetype MaxAnswerBytes = 16;
// Starts speaking at once; more than a few is somebody knocking on purpose.
constexpr size_t MaxOpenConnections = 8;
constexpr int Backlog = 16;
constexpr int RetryPauseMs = 20;

qint64 nowMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pauseMs(int ms)
{
    timespec t {ms / 1000, long(ms % 1000) * 1000000};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

// `address` is a path, or an abstract name after a '\0'.
bool socketAddress(const QByteArray &address, sockaddr_un &socket, socklen_t &length)
{
    std::memset(&socket, 0, sizeof socket);
    socket.sun_family = AF_UNIX;
    if (address.size() < 2 || address.size() > qsizetype(sizeof socket.sun_path) - 1)
        return false;
    std::memcpy(socket.sun_path, address.constData(), size_t(address.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()) + (address.front() ? 1 : 0));
    return true;
}

bool isAbstract(const QByteArray &address)
{
    return address.startsWith('\0');
}

// Anyone may bind a name in the abstract namespace: talk only to ourselves.
bool peerIsThisUser(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// Waits until `fd` is ready for `events` or the clock reaches `untilMs`.
bool waitFor(int fd, short events, qint64 untilMs)
{
    for (;;) {
        const qint64 left = untilMs - nowMs();
        if (left <= 0)
            return false;
        pollfd p {fd, events, 0};
        const int r = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, const QByteArray &bytes, qint64 untilMs)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, untilMs))
            continue;
        return false;
    }
    return true;
}

// Everything up to the other side's shutdown, by `untilMs` and within
// `limit` bytes; empty optional when it doesn't end in time or runs over.
std::optional<QByteArray> receiveAll(int fd, qint64 untilMs, qsizetype limit)
{
    QByteArray bytes;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return bytes;
        if (n > 0) {
            bytes.append(buffer, n);
            if (bytes.size() > limit)
                return std::nullopt;
            continue;
        }
        if (errno == EINTR || (errno == EAGAIN && waitFor(fd, POLLIN, untilMs)))
            continue;
        return std::nullopt;
    }
}

// A socket file nobody listens on any more, as a crash leaves it.
bool isStaleSocket(const QByteArray &path, const sockaddr_un &address, socklen_t length)
{
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool refused
        = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), length) != 0 && errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

// The folder is the user's own and nobody else's to look into, as the
// runtime folder must be; anything else is not used.
bool isPrivateFolder(const QByteArray &folder)
{
    struct stat info { };
    return folder.startsWith('/') && ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool isUnderstood(const QByteArray &message)
{
    if (message == "R")
        return true;
    return message.size() > 2 && message.size() <= MaxMessageBytes && message.startsWith("P/")
        && !message.contains('\0');
}
} // namespace

QByteArray channelAddress(const WindowPlace &place)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &part : {place.dataFolder, place.display, place.session}) {
        hash.addData(QByteArray::number(part.size()) + ':');
        hash.addData(part);
    }
    const QByteArray name = "tilvaro-" + hash.result().toHex().left(32);
    QByteArray folder = place.runtimeFolder;
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QByteArray path = folder + '/' + name + ".socket";
    if (path.size() < qsizetype(sizeof sockaddr_un::sun_path) && isPrivateFolder(folder))
        return path;
    return '\0' + name + '-' + QByteArray::number(::getuid());
}

WindowLock::WindowLock(QByteArray dataFolder)
    : m_path(std::move(dataFolder) + "window.lock")
{
    tryTake();
}

WindowLock::~WindowLock()
{
    if (m_fd < 0)
        return;
    // Removed first: a start that opens the file meanwhile finds it gone
    // from the path once it holds it, and makes a new one.
    ::unlink(m_path.constData());
    ::close(m_fd);
}

WindowLock::State WindowLock::tryTake()
{
    if (m_state == State::Held)
        return m_state;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Read-only is enough to lock, so that a file left behind by a
        // crash can be taken by whoever may use the folder.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            struct stat there { };
            // Somebody else's file that this user may not open: theirs.
            m_state = errno == EACCES && ::lstat(m_path.constData(), &there) == 0 ? State::HeldElsewhere
                                                                                  : State::Unavailable;
            return m_state;
        }
        struct stat held { };
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            m_state = State::Unavailable;
            return m_state;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) { }
        if (locked != 0) {
            m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
            ::close(fd);
            return m_state;
        }
        struct stat atPath { };
        if (::lstat(m_path.constData(), &atPath) == 0 && atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino) {
            m_fd = fd;
            m_state = State::Held;
            return m_state;
        }
        // The holder removed it as we opened it: try the one there now.
        ::close(fd);
    }
    m_state = State::HeldElsewhere;
    return m_state;
}

// One start speaking to the window: read as the event loop says there is
// something to read, dropped when it says too much or takes too long.
class InstanceChannel::Connection : public QObject {
public:
    Connection(int fd, int deadlineMs, InstanceChannel *channel)
        : QObject(channel)
        , m_fd(fd)
        , m_channel(channel)
    {
        m_channel->m_connections.push_back(this);
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readMore(); });
        // A timer of its own, gone with the connection: starts may come
        // by the thousand within one deadline.
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] { finish(std::nullopt); });
        deadline->start(deadlineMs);
    }
    ~Connection() override { ::close(m_fd); }

private:
    void readMore()
    {
        char buffer[4096];
        while (!m_done) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_message.append(buffer, n);
                if (m_message.size() > MaxMessageBytes)
                    finish(std::nullopt);
            } else if (n == 0) {
                finish(m_message);
            } else if (errno != EINTR) {
                if (errno != EAGAIN)
                    finish(std::nullopt);
                return;
            }
        }
    }

    void finish(const std::optional<QByteArray> &message)
    {
        if (m_done)
            return;
        m_done = true;
        m_notifier->setEnabled(false);
        std::erase(m_channel->m_connections, this);
        // The answer fits the empty buffer of a socket whose other side
        // only reads now. A start that has given up and gone gets none, and
        // its picture is not opened: it has told its player so already.
        if (message && isUnderstood(*message) && ::send(m_fd, "ok", 2, MSG_NOSIGNAL | MSG_DONTWAIT) == 2)
            m_channel->deliver(*message);
        deleteLater();
    }

    int m_fd;
    InstanceChannel *m_channel;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_message;
    bool m_done = false;
};

InstanceChannel::InstanceChannel(WindowPlace place, ChannelTiming timing, QObject *parent)
    : QObject(parent)
    , m_place(std::move(place))
    , m_timing(timing)
    , m_address(channelAddress(m_place))
{
}

InstanceChannel::~InstanceChannel()
{
    for (Connection *connection : std::exchange(m_connections, {}))
        delete connection;
    if (m_listener >= 0)
        ::close(m_listener);
    // Before the lock goes (a member): the next window binds afresh.
    if (m_ownsSocketFile)
        ::unlink(m_address.constData());
}

InstanceChannel::Start InstanceChannel::start(const std::optional<QByteArray> &picture)
{
    m_lock = std::make_unique<WindowLock>(m_place.dataFolder);
    const qint64 findUntil = nowMs() + m_timing.findWindowMs;
    bool busy = false;
    for (;;) {
        switch (m_lock->tryTake()) {
        case WindowLock::State::Held: listen(); return Start::First;
        case WindowLock::State::Unavailable:
            // A folder that takes no lock file takes no saves either; a
            // window listening is then the only sign of another.
            switch (handOver(picture, findUntil)) {
            case HandOver::Answered: return Start::HandedOver;
            case HandOver::NoAnswer:
            case HandOver::Busy: return Start::Unanswered;
            case HandOver::NoWindow: listen(); return Start::First;
            }
            break;
        case WindowLock::State::HeldElsewhere:
            switch (handOver(picture, findUntil)) {
            case HandOver::Answered: return Start::HandedOver;
            case HandOver::NoAnswer: return Start::Unanswered;
            case HandOver::Busy: busy = true; break;
            case HandOver::NoWindow: break;
            }
            // Not listening yet (it has only just taken the lock), its
            // queue full, or on another display: asked again for a while.
            if (nowMs() >= findUntil)
                return busy ? Start::Unanswered : Start::OpenElsewhere;
            pauseMs(RetryPauseMs);
            break;
        }
    }
}

InstanceChannel::HandOver InstanceChannel::handOver(const std::optional<QByteArray> &picture, qint64 findUntilMs) const
{
    sockaddr_un address {};
    socklen_t length = 0;
    if (!socketAddress(m_address, address, length))
        return HandOver::NoWindow;
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (client < 0)
        return HandOver::NoWindow;
    // A full queue answers EAGAIN at once; a connect in progress is waited
    // for up to the deadline.
    int connected = ::connect(client, reinterpret_cast<const sockaddr *>(&address), length);
    if (connected != 0 && errno == EINPROGRESS && waitFor(client, POLLOUT, findUntilMs)) {
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::getsockopt(client, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (connected != 0) {
        const bool full = errno == EAGAIN;
        ::close(client);
        return full ? HandOver::Busy : HandOver::NoWindow;
    }
    // Somebody else listening there (another user squatting a name in the
    // abstract namespace) hears nothing.
    if (!peerIsThisUser(client)) {
        ::close(client);
        return HandOver::NoWindow;
    }
    const qint64 answerUntil = nowMs() + m_timing.answerMs;
    const QByteArray message = picture ? QByteArray("P") + *picture : QByteArray("R");
    std::optional<QByteArray> answer;
    if (sendAll(client, message, answerUntil) && ::shutdown(client, SHUT_WR) == 0)
        answer = receiveAll(client, answerUntil, MaxAnswerBytes);
    ::close(client);
    return answer == QByteArray("ok") ? HandOver::Answered : HandOver::NoAnswer;
}

void InstanceChannel::listen()
{
    sockaddr_un address {};
    socklen_t length = 0;
    if (!socketAddress(m_address, address, length))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    bool bound = ::bind(listener, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    // A socket file a crash left: nobody answers on it any more.
    if (!bound && errno == EADDRINUSE && !isAbstract(m_address) && isStaleSocket(m_address, address, length)) {
        ::unlink(m_address.constData());
        bound = ::bind(listener, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    }
    // Without the channel the window works all the same; later starts
    // can't hand it their pictures, and say so.
    if (!bound || ::listen(listener, Backlog) != 0) {
        ::close(listener);
        return;
    }
    m_listener = listener;
    m_ownsSocketFile = !isAbstract(m_address);
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptPending(); });
}

void InstanceChannel::acceptPending()
{
    // A few at a time: the event loop comes back for the rest.
    for (int i = 0; i < Backlog; ++i) {
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!peerIsThisUser(peer) || m_connections.size() >= MaxOpenConnections) {
            ::close(peer);
            continue;
        }
        new Connection(peer, m_timing.messageMs, this);
    }
}

void InstanceChannel::deliver(const QByteArray &message)
{
    // Out of the socket's handler before anything may ask the player.
    const QByteArray path = message.mid(1);
    QTimer::singleShot(0, this, [this, path] {
        emit activationRequested();
        if (!path.isEmpty())
            emit pictureHandedOver(path);
    });
}
