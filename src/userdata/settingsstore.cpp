// The settings store on QSettings' INI format.
#include "userdata/settingsstore.h"

#include "common/buildconfig.h"
#include "common/errors.h"
#include "localization/languagetexts.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <limits>
#include <optional>

namespace {
bool isOversized(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.size() > MaxSettingsFileBytes;
}

QVariant readValue(const QString &file, const QString &section, const QString &name)
{
    if (isOversized(file))
        return QVariant();
    QSettings settings(file, QSettings::IniFormat);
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
    // Rewriting it would drop whatever QSettings can't parse: left alone,
    // the file stays for its owner to look at.
    if (isOversized(m_fileName))
        throw OsError(EFBIG,
            translateText(QStringLiteral("Cannot write the setting %1 to %2")).arg(name, m_fileName).toStdString());
    QSettings settings(m_fileName, QSettings::IniFormat);
    settings.beginGroup(section);
    const QVariant stored = settings.value(name);
    settings.setValue(name, value);
    settings.sync();
    if (settings.status() == QSettings::AccessError) {
        // QSettings keeps a change it could not write in its per-process
        // cache of the file: later reads would see it, and a later write
        // that succeeds would store it unasked. Put back what the file holds.
        if (stored.isValid())
            settings.setValue(name, stored);
        else
            settings.remove(name);
        throw OsError(EACCES,
            translateText(QStringLiteral("Cannot write the setting %1 to %2")).arg(name, m_fileName).toStdString());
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
