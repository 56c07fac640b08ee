// Reading, writing and setting aside the game's small per-user files.
#include "userdata/userfiles.h"

#include "common/errors.h"
#include "localization/languagetexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {
// `pattern` carries the file's path as %1 and the system's reason as %2.
std::string describe(const QString &pattern, const QString &path, const QString &why)
{
    return pattern.arg(path, why).toStdString();
}
} // namespace

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw OsError(
            EACCES, describe(translateText(QStringLiteral("Cannot read file \"%1\". %2")), path, file.errorString()));
    // One byte more than allowed tells a file at the cap from a larger one
    // without reading a large one whole.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw OsError(
            EIO, describe(translateText(QStringLiteral("Cannot read file \"%1\". %2")), path, file.errorString()));
    if (bytes.size() > maxBytes)
        throw DecodeError(QStringLiteral("larger than %1 bytes").arg(maxBytes).toStdString());
    return bytes;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OsError(
            EIO, describe(translateText(QStringLiteral("Cannot write file \"%1\". %2")), path, file.errorString()));
}

QString setFileAside(const QString &path, const QDateTime &now)
{
    const QString stem = path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    QFile file(path);
    if (!file.rename(target))
        throw OsError(
            EIO, describe(translateText(QStringLiteral("Cannot rename file \"%1\". %2")), path, file.errorString()));
    return target;
}

void removeFileIfPresent(const QString &path)
{
    QFile file(path);
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return;
    if (!file.remove())
        throw OsError(
            EIO, describe(translateText(QStringLiteral("Cannot remove file \"%1\". %2")), path, file.errorString()));
}
