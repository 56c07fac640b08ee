// The settings store on QSettings' INI format: QSettings reads, the text is
// written here.
#include "userdata/settingsstore.h"

#include "common/buildconfig.h"
#include "common/errors.h"
#include "localization/languagetexts.h"
#include "userdata/filewriter.h"
#include "userdata/userfiles.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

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

// Every value of an INI file by section (the empty name for QSettings'
// "General"), then by key within it.
using IniSections = QMap<QString, ValueMap>;

IniSections iniSectionsOf(const QString &file)
{
    IniSections sections;
    QSettings settings(file, QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].insert(key, settings.value(key));
        else
            sections[key.left(slash)].insert(key.mid(slash + 1), settings.value(key));
    }
    return sections;
}

// A section's or a key's name as QSettings writes it: letters, digits and
// "-_." as they are, '/' as '\\', anything else as %XX or %UXXXX.
void appendIniKey(QByteArray &out, const QString &key)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == u'/') {
            out += '\\';
        } else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-' || u == u'.') {
            out += char(u);
        } else if (u <= 0xFF) {
            out += '%';
            out += Hex[u / 16];
            out += Hex[u % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += Hex[(u >> shift) & 0xF];
        }
    }
}

bool isHexDigit(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// A text as QSettings writes a value: escapes for control characters,
// quotes and backslashes, UTF-8 for the rest, and quotes around a text with
// ';', ',' or '=' in it or a space at either end. "@ByteArray(" and
// "@Variant(" texts carry bytes, escaped above 0x7E.
void appendIniText(QByteArray &out, const QString &text)
{
    const bool bytes = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u';' || u == u',' || u == u'=')
            needsQuotes = true;
        if (escapeNextIfHex && isHexDigit(u)) {
            out += "\\x" + QByteArray::number(uint(u), 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (u) {
        case u'\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case u'\a': out += "\\a"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case u'\v': out += "\\v"; break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(u);
            break;
        default:
            if (u <= 0x1F || (u >= 0x7F && bytes)) {
                out += "\\x" + QByteArray::number(uint(u), 16);
                escapeNextIfHex = true;
            } else if (bytes) {
                out += char(u);
            } else {
                // A pair of surrogates is one character.
                const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
                out += QStringView(text).mid(i, pair ? 2 : 1).toUtf8();
                i += pair ? 1 : 0;
            }
        }
    }
    if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A value as QSettings turns it into text before escaping it.
QString iniValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    default: {
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << value;
        }
        return QLatin1String("@Variant(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

void appendIniValue(QByteArray &out, const QVariant &value)
{
    // A list of other than one item is written as its items.
    if (value.typeId() == QMetaType::QStringList
        || (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty())
            out += "@Invalid()";
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ", ";
            appendIniText(out, iniValueText(items[i]));
        }
        return;
    }
    appendIniText(out, iniValueText(value));
}

// The file's text, section by section, as QSettings would write it.
QByteArray iniText(const IniSections &sections)
{
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (section.value().isEmpty())
            continue;
        if (!out.isEmpty())
            out += '\n';
        out += '[';
        if (section.key().isEmpty())
            out += "General";
        else if (section.key().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            appendIniKey(out += '%', section.key());
        else
            appendIniKey(out, section.key());
        out += "]\n";
        for (auto it = section.value().cbegin(); it != section.value().cend(); ++it) {
            appendIniKey(out, it.key());
            out += '=';
            appendIniValue(out, it.value());
            out += '\n';
        }
    }
    return out;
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
    if (const std::optional<QString> pending = FileWriter::pendingSetting(m_fileName, section, name))
        return *pending;
    const QVariant value = readValue(m_fileName, section, name);
    if (!value.isValid())
        return defaultValue;
    return textOf(value, name);
}

int IniSettingsStore::readInteger(const QString &section, const QString &name, int defaultValue) const
{
    if (const std::optional<QString> pending = FileWriter::pendingSetting(m_fileName, section, name))
        return parseInteger(*pending).value_or(defaultValue);
    const QVariant value = readValue(m_fileName, section, name);
    if (!value.isValid())
        return defaultValue;
    return parseInteger(textOf(value, name)).value_or(defaultValue);
}

void IniSettingsStore::writeText(const QString &section, const QString &name, const QString &value)
{
    writeTexts(section, {{name, value}});
}

void IniSettingsStore::writeTexts(const QString &section, const QMap<QString, QString> &values)
{
    const auto cannotWrite = [&](int code, const QString &why) {
        QString message = translateText(QStringLiteral("Cannot write the setting %1 to %2"))
                              .arg(QStringList(values.keys()).join(QStringLiteral(", ")), m_fileName);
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

    // Two threads writing at once would each start from the same old file.
    // A QBasicMutex has nothing to destroy at exit, where the update check's
    // worker may still write.
    static QBasicMutex writing;
    const QMutexLocker locker(&writing);
    try {
        // The new text is made here, in memory, and checked by QSettings
        // reading it back from the new file before that replaces the old:
        // QSettings' own writing renames its file over the old one even when
        // the last of the writing failed (a full disk), and goes through
        // copies elsewhere.
        IniSections sections = QFileInfo::exists(*target) ? iniSectionsOf(*target) : IniSections();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            sections[section].insert(it.key(), it.value());
        ValueMap expected;
        for (auto it = sections[section].cbegin(); it != sections[section].cend(); ++it)
            if (!it.key().isEmpty() && it.value().typeId() == QMetaType::QString)
                expected.insert(it.key(), it.value());
        const QByteArray text = iniText(sections);
        if (text.size() > MaxSettingsFileBytes)
            throw OsError(EFBIG, QStringLiteral("the new settings would be too large").toStdString());
        // As QSettings did: a file of a folder that is not there yet makes it.
        QDir().mkpath(QFileInfo(*target).absolutePath());
        const QDateTime before = QFileInfo(*target).lastModified();
        writeFileAtomically(*target, text, [&](const QString &written) {
            QSettings reread(written, QSettings::IniFormat);
            if (textValues(reread, section) != expected)
                throw OsError(EIO, QStringLiteral("the new settings did not read back whole").toStdString());
        });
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
