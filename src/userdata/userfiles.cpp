// Reading, writing and setting aside the game's small per-user files.
#include "userdata/userfiles.h"

#include "localization/languagetexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace {
// `pattern` carries the file's path as %1 and the system's reason as %2.
std::string describe(const QString &pattern, const QString &path, const QString &why)
{
    return pattern.arg(path, why).toStdString();
}

QString reasonOf(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

OsError cannotRead(const QString &path, int code)
{
    return OsError(code, describe(translateText(QStringLiteral("Cannot read file \"%1\". %2")), path, reasonOf(code)));
}

OsError cannotWrite(const QString &path, int code)
{
    return OsError(code, describe(translateText(QStringLiteral("Cannot write file \"%1\". %2")), path, reasonOf(code)));
}

OsError notARegularFile(const QString &path)
{
    return OsError(EINVAL,
        translateText(QStringLiteral("\"%1\" is not a regular file; the game leaves it alone."))
            .arg(path)
            .toStdString());
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    // Closes it now; the result of close(), as a full disk may show only there.
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

// The path that reading or writing `path` goes to, with `info` telling what
// stands there: `path` itself when it is no link (the caller refuses what is
// no regular file), the target of a link when that is a regular file of the
// user's own. Nothing when `path` is missing; throws OsError for any other
// link.
std::optional<QByteArray> regularTarget(const QString &path, struct stat *info, bool forWriting)
{
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), info) != 0) {
        // ENOTDIR: a file where a folder of the path should be.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw forWriting ? cannotWrite(path, errno) : cannotRead(path, errno);
    }
    if (!S_ISLNK(info->st_mode))
        return name;
    char resolved[PATH_MAX];
    if (!::realpath(name.constData(), resolved) || ::lstat(resolved, info) != 0 || !S_ISREG(info->st_mode)
        || info->st_uid != ::geteuid())
        throw notARegularFile(path);
    return QByteArray(resolved);
}

// Writes all of `bytes`, going on after a short write or a signal.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}
} // namespace

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes)
{
    struct stat info { };
    const std::optional<QByteArray> target = regularTarget(path, &info, false);
    if (!target)
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        throw UnusableFileError(QStringLiteral("\"%1\" is a folder").arg(path).toStdString());
    if (!S_ISREG(info.st_mode))
        throw notARegularFile(path);
    // O_NONBLOCK: a FIFO put in the file's place between the look and the
    // open must not hold the game; fstat() below then refuses it.
    Descriptor fd(::open(target->constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == EACCES || errno == EPERM)
            throw UnusableFileError(QStringLiteral("\"%1\" may not be read").arg(path).toStdString());
        if (errno == ELOOP)
            throw notARegularFile(path);
        throw cannotRead(path, errno);
    }
    if (::fstat(fd.get(), &info) != 0)
        throw cannotRead(path, errno);
    if (S_ISDIR(info.st_mode))
        throw UnusableFileError(QStringLiteral("\"%1\" is a folder").arg(path).toStdString());
    if (!S_ISREG(info.st_mode))
        throw notARegularFile(path);
    // One byte more than allowed tells a file at the cap from a larger one
    // without reading a large one whole.
    QByteArray bytes;
    char buffer[16384];
    while (bytes.size() <= maxBytes) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw cannotRead(path, errno);
        }
        if (got == 0)
            break;
        bytes.append(buffer, qsizetype(got));
    }
    if (bytes.size() > maxBytes)
        throw DecodeError(QStringLiteral("larger than %1 bytes").arg(maxBytes).toStdString());
    return bytes;
}

void writeFileAtomically(
    const QString &path, const QByteArray &bytes, const std::function<void(const QString &newFile)> &check)
{
    struct stat info { };
    const std::optional<QByteArray> found = regularTarget(path, &info, true);
    if (found && !S_ISREG(info.st_mode))
        throw notARegularFile(path);
    const QByteArray target = found.value_or(QFile::encodeName(path));
    const mode_t mode = found ? (info.st_mode & 07777) : 0600;

    // Beside the target, so that the rename stays within one file system; the
    // name is this process's own, so two copies of the game never write into
    // each other's temporary file, and one left by a crash is never taken.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray base = target.mid(slash + 1);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temporary = folder + '.' + base + '.' + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            throw cannotWrite(path, errno);
    }
    if (fd < 0)
        throw cannotWrite(path, EEXIST);
    Descriptor file(fd);
    const auto fail = [&](int code) {
        file.close();
        ::unlink(temporary.constData());
        return cannotWrite(path, code);
    };
    // The umask narrowed the open's mode; the old file's stands.
    if (::fchmod(file.get(), mode) != 0)
        throw fail(errno);
    if (!writeAll(file.get(), bytes))
        throw fail(errno);
    // A full disk may report itself only here, or at close().
    if (::fsync(file.get()) != 0)
        throw fail(errno);
    if (file.close() != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        throw cannotWrite(path, code);
    }
    if (check) {
        try {
            check(QFile::decodeName(temporary));
        } catch (...) {
            ::unlink(temporary.constData());
            throw;
        }
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        throw cannotWrite(path, code);
    }
    // The rename itself reaches the disk with the folder; a failure here
    // leaves a whole file, old or new, and is not worth an error.
    const Descriptor dir(::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

QString setFileAside(const QString &path, const QDateTime &now)
{
    const QString stem = path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    QString target = stem;
    for (int n = 2;; ++n) {
        // RENAME_NOREPLACE: a name taken meanwhile is never overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(target).constData(), RENAME_NOREPLACE)
            == 0)
            return target;
        if (errno != EEXIST || n > 1000)
            throw OsError(
                errno, describe(translateText(QStringLiteral("Cannot rename file \"%1\". %2")), path, reasonOf(errno)));
        target = stem + QStringLiteral("-%1").arg(n);
    }
}

void removeFileIfPresent(const QString &path)
{
    // unlink() takes a link itself, never what it points to, and no folder.
    // ENOTDIR: a file where the folder should be holds no file either.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw OsError(
            errno, describe(translateText(QStringLiteral("Cannot remove file \"%1\". %2")), path, reasonOf(errno)));
}

namespace {
thread_local const std::atomic<bool> *LockGiveUp = nullptr;

// Takes the lock, polling while a flag may end the wait: flock() itself
// can't be given a deadline. 0 when held, else the error of flock().
int lockWaiting(int fd)
{
    if (!LockGiveUp) {
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) { }
        return locked == 0 ? 0 : errno;
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (LockGiveUp->load(std::memory_order_relaxed))
            return EWOULDBLOCK;
        ::usleep(5000);
    }
}
} // namespace

void setLockWaitGiveUp(const std::atomic<bool> *flag)
{
    LockGiveUp = flag;
}

void makeFolderIfMissing(const QString &folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        QDir().mkpath(folder);
}

DataFolderLock::DataFolderLock(const QString &folder)
    : m_path(QFile::encodeName(folder + QStringLiteral("files.lock")))
{
    // The holder removes the file as it lets go, so that the folder holds
    // nothing between turns. One that waited meanwhile holds a file that is
    // gone, and tries again on the one at the path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        Descriptor file(fd);
        struct stat held { };
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
            return;
        if (const int code = lockWaiting(fd); code == EWOULDBLOCK)
            throw LockWaitGivenUp(code,
                translateText(QStringLiteral("Another copy of the game holds the files in %1."))
                    .arg(folder)
                    .toStdString());
        else if (code != 0)
            return;
        struct stat atPath { };
        if (::lstat(m_path.constData(), &atPath) == 0 && atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino) {
            m_fd = file.release();
            return;
        }
    }
}

DataFolderLock::~DataFolderLock()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.constData());
    // Closing the descriptor ends the lock.
    ::close(m_fd);
}
