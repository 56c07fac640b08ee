// The settings store on QSettings' INI format.
#include "userdata/settingsstore.h"

#include "common/buildconfig.h"
#include "common/errors.h"
#include "localization/languagetexts.h"
#include "userdata/userfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file QSettings may be given for `file`: `file` itself when it is missing
// or a regular file, the target of a link to a regular file of the user's
// own. Nothing for anything else (a FIFO would hold QSettings' read for ever,
// and its write would replace a device with a regular file).
std::optional<QString> settingsTarget(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return file;
    if (!info.isSymLink())
        return info.isFile() ? std::optional(file) : std::nullopt;
    const QFileInfo target(info.canonicalFilePath());
    if (target.canonicalFilePath().isEmpty() || target.isSymLink() || !target.isFile()
        || target.ownerId() != uint(::geteuid()))
        return std::nullopt;
    return target.filePath();
}

bool isOversized(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.size() > MaxSettingsFileBytes;
}

// QSettings keeps each file it read in memory, and reads it again only when
// its size or its time stamp (to the millisecond) changed. A disk whose
// clock moves in steps of several milliseconds can give a new file of the
// same size the old one's time: it gets a millisecond more, so that every
// version of the file has a time of its own.
void keepTimeStampMoving(const QString &file, const QDateTime &before)
{
    if (!before.isValid() || QFileInfo(file).lastModified() > before)
        return;
    const qint64 ms = before.toMSecsSinceEpoch() + 1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
}

using ValueMap = QMap<QString, QVariant>;

// The text values of `section`: what the game reads back. Whatever else a
// file holds is QSettings' to keep as well as it can (a damaged file's
// leftovers need not come back the same).
ValueMap textValues(QSettings &settings, const QString &section)
{
    ValueMap values;
    settings.beginGroup(section);
    for (const QString &key : settings.childKeys()) {
        if (key.isEmpty())
            continue;
        const QVariant value = settings.value(key);
        if (value.typeId() == QMetaType::QString)
            values.insert(key, value);
    }
    settings.endGroup();
    return values;
}

QVariant readValue(const QString &file, const QString &section, const QString &name)
{
    const std::optional<QString> target = settingsTarget(file);
    if (!target || isOversized(*target))
        return QVariant();
    QSettings settings(*target, QSettings::IniFormat);
    settings.beginGroup(section);
    return settings.value(name);
}

QString textOf(const QVariant &value, const QString &name)
{
    // QSettings turns "a, b" into a list and "@Variant(...)" into typed
    // values: neither is a text value.
    if (value.typeId() != QMetaType::QString)
        throw DecodeError(QStringLiteral("The setting %1 is not a text value").arg(name).toStdString());
    return value.toString();
}

// Decimal digits with an optional sign, within the range of int.
std::optional<int> parseInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

QString settingsKeyPath(const QString &keyName)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + QString::fromUtf8(BuildConfig::CompanyName) + QLatin1String("/ServiceModules/")
        + keyName + QLatin1String(".ini");
}

IniSettingsStore::IniSettingsStore(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString IniSettingsStore::readText(const QString &section, const QString &name, const QString &defaultValue) const
{
    const QVariant value = readValue(m_fileName, section, name);
    if (!value.isValid())
        return defaultValue;
    return textOf(value, name);
}

int IniSettingsStore::readInteger(const QString &section, const QString &name, int defaultValue) const
{
    const QVariant value = readValue(m_fileName, section, name);
    if (!value.isValid())
        return defaultValue;
    return parseInteger(textOf(value, name)).value_or(defaultValue);
}

void IniSettingsStore::writeText(const QString &section, const QString &name, const QString &value)
{
    const auto cannotWrite = [&](int code, const QString &why) {
        QString message = translateText(QStringLiteral("Cannot write the setting %1 to %2")).arg(name, m_fileName);
        if (!why.isEmpty())
            message += QLatin1Char('\n') + why;
        return OsError(code, message.toStdString());
    };
    const std::optional<QString> target = settingsTarget(m_fileName);
    if (!target)
        throw cannotWrite(EINVAL, QString());
    // Rewriting it would drop whatever QSettings can't parse: left alone,
    // the file stays for its owner to look at.
    if (isOversized(*target))
        throw cannotWrite(EFBIG, QString());

    // QSettings writes its file through a temporary file that it renames
    // over the old one even when the last of the writing failed (a full
    // disk), leaving a cut or empty file. So it works on a copy in a folder
    // of its own, is checked by reading the copy back, and the checked bytes
    // replace the file by writeFileAtomically(), which fails whole.
    // Two threads writing at once would each start from the same old file.
    // A QBasicMutex has nothing to destroy at exit, where the update check's
    // worker may still write.
    static QBasicMutex writing;
    const QMutexLocker locker(&writing);
    try {
        const std::optional<QByteArray> old = readSmallFile(*target, MaxSettingsFileBytes);
        QTemporaryDir scratch;
        if (!scratch.isValid())
            throw OsError(EIO, scratch.errorString().toStdString());
        const QString copy = scratch.filePath(QStringLiteral("settings.ini"));
        if (old)
            writeFileAtomically(copy, *old);
        ValueMap expected;
        {
            QSettings settings(copy, QSettings::IniFormat);
            settings.beginGroup(section);
            settings.setValue(name, value);
            settings.endGroup();
            expected = textValues(settings, section);
            settings.sync();
            // A FormatError tells of a damaged file read, not of the write.
            if (settings.status() == QSettings::AccessError)
                throw OsError(EIO, QStringLiteral("the new settings could not be written").toStdString());
        }
        const std::optional<QByteArray> written = readSmallFile(copy, MaxSettingsFileBytes);
        // Read back under another name: QSettings keeps what it wrote to a
        // file in memory and would answer from there.
        const QString check = scratch.filePath(QStringLiteral("check.ini"));
        writeFileAtomically(check, written.value_or(QByteArray()));
        QSettings reread(check, QSettings::IniFormat);
        if (textValues(reread, section) != expected)
            throw OsError(EIO, QStringLiteral("the new settings did not read back whole").toStdString());
        // As QSettings did: a file of a folder that is not there yet makes it.
        QDir().mkpath(QFileInfo(*target).absolutePath());
        const QDateTime before = QFileInfo(*target).lastModified();
        writeFileAtomically(*target, written.value_or(QByteArray()));
        keepTimeStampMoving(*target, before);
    } catch (const OsError &e) {
        throw cannotWrite(e.code(), QString::fromUtf8(e.what()));
    } catch (const DecodeError &e) {
        throw cannotWrite(EINVAL, QString::fromUtf8(e.what()));
    }
}

void IniSettingsStore::writeInteger(const QString &section, const QString &name, int value)
{
    writeText(section, name, QString::number(value));
}

QString appSettingsPath(const QString &appTitle)
{
    return settingsKeyPath(md5Hex(appTitle));
}

QString md5Hex(const QString &text)
{
    QByteArray bytes(text.size(), '?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 128)
            bytes[i] = char(unit);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}
