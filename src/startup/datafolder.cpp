// The data folder choice.
#include "startup/datafolder.h"

#include "common/appidentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Whether the bytes come back unchanged from Qt's text for them.
bool spellsAsText(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

bool isFolderWritable(const QString &folder)
{
    // An unnamed file tells without leaving a name behind or drawing one at
    // random (the random source takes a while to start, and this runs
    // before the window). Folders whose file system has no unnamed files
    // are asked with a named one.
    const int unnamed = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        return true;
    }
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT || errno == ENOTDIR)
        return false;
    // A name of this process's own: a file somebody left under a fixed name
    // would otherwise count as "not writable" and move the data folder.
    // O_EXCL: a name taken all the same is tried again, and only the file
    // this call created is removed.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QByteArray probe = QFile::encodeName(withSlash(folder)
            + QStringLiteral(".chk-%1-%2.tmp").arg(::getpid()).arg(QRandomGenerator::global()->generate64(), 0, 36));
        const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::unlink(probe.constData());
            ::close(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

QString chooseDataFolder(
    const QString &exeFolder, const QString &company, const QString &product, const QString &programName)
{
    if (isFolderWritable(exeFolder))
        return withSlash(exeFolder);
    // A name that is no single folder name (a program without its version
    // note has none) must not drop our files straight into the shared data
    // folder, or into one above it.
    const auto isFolderName = [](const QString &name) {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
            && !name.contains(QLatin1Char('/'));
    };
    QString productFolder = withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (isFolderName(company))
        productFolder += company + QLatin1Char('/');
    if (isFolderName(product))
        productFolder += product;
    else if (isFolderName(programName))
        productFolder += programName;
    else
        productFolder += QLatin1String(ApplicationTitle);
    // Failures are ignored: later file access in the folder simply fails. A
    // new account may not have the base folder yet, so create the whole path.
    QDir().mkpath(productFolder);
    return productFolder + QLatin1Char('/');
}

QString reachableFolder(const QByteArray &folder)
{
    if (spellsAsText(folder))
        return QFile::decodeName(folder);
    // Held for the life of the process: the paths through it are handed
    // to every part of the game, on any thread.
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

ProgramLocation locateProgram()
{
    char link[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link - 1);
    if (length <= 0 || link[0] != '/')
        return {QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()};
    const QByteArray executable(link, length);
    if (spellsAsText(executable))
        return {QFile::decodeName(executable), QFile::decodeName(executable.left(executable.lastIndexOf('/')))};
    const qsizetype slash = executable.lastIndexOf('/');
    const QByteArray name = executable.mid(slash + 1);
    const QString folder = reachableFolder(slash > 0 ? executable.left(slash) : QByteArray("/"));
    if (folder.isEmpty())
        return {QStringLiteral("/proc/self/exe"), QCoreApplication::applicationDirPath()};
    return {spellsAsText(name) ? folder + QLatin1Char('/') + QFile::decodeName(name) : QStringLiteral("/proc/self/exe"),
        folder};
}
