// Request identity fields, reply checks and the update check's error log.
#include "online/requestfields.h"

#include "common/errors.h"
#include "localization/languagetexts.h"
#include "online/onlineconfig.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include <algorithm>

// Prepares what the update check sends, tests the reply's layout and collects error messages. The
// lines built here keep a fixed order; an unset optional drops its line, while an unknown guid
// still sends "guid=" with nothing after it. The system text, locale code and machine identifier
// are worked out by functions that take their raw input as arguments, each with a partner that
// reads it from this machine. isValidCheckReply() splits the reply and reads its fourth line
// through extractTagValue(). Apart from CheckErrorLog, which keeps its joined text, nothing here
// holds state between calls.
QStringList checkRequestLines(const CheckRequestFields &fields)
{
    QStringList lines {
        QStringLiteral("cmd=check"),
        QStringLiteral("appname=") + fields.appName,
        QStringLiteral("version=") + fields.version,
        QStringLiteral("os=") + fields.os,
    };
    if (fields.locale)
        lines.append(QStringLiteral("local=") + *fields.locale);
    lines.append(QStringLiteral("guid=") + fields.guid);
    if (fields.runCount)
        lines.append(QStringLiteral("howmany=") + QString::number(*fields.runCount));
    return lines;
}

QString osVersionText()
{
    return osVersionText(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
}

QString osVersionText(const QString &productName, const QString &kernelVersion, const QString &cpuArchitecture)
{
    // No statics on the update check's path: a worker held up at exit must
    // find nothing destroyed under it.
    // The leading "major.minor.patch" numbers; parts that are missing count
    // as 0, and so does everything when the text doesn't start with a digit.
    const auto digitAt = [&](qsizetype i) {
        return i < kernelVersion.size() && kernelVersion[i] >= QLatin1Char('0') && kernelVersion[i] <= QLatin1Char('9');
    };
    int parts[3] = {0, 0, 0};
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // A dot counts only with a digit after it: "6.1.0-18-amd64" gives 6, 1, 0, while "6.x"
            // stops after the 6 and leaves 0, 0.
            if (at >= kernelVersion.size() || kernelVersion[at] != QLatin1Char('.') || !digitAt(at + 1))
                break;
            ++at;
        }
        const qsizetype begin = at;
        while (digitAt(at))
            ++at;
        if (at == begin)
            break;
        parts[i] = QStringView(kernelVersion).sliced(begin, at - begin).toInt();
    }
    const auto part = [&](int i) { return parts[i - 1]; };
    const QStringList wide {QStringLiteral("x86_64"), QStringLiteral("arm64"), QStringLiteral("ia64"),
        QStringLiteral("mips64"), QStringLiteral("power64"), QStringLiteral("riscv64"), QStringLiteral("s390x"),
        QStringLiteral("sparcv9"), QStringLiteral("loongarch64")};
    // An architecture not in the list reads as 32-bit, so a new 64-bit name has to be added above.
    const QString edition
        = wide.contains(cpuArchitecture) ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
    const QString name = productName.isEmpty() ? QStringLiteral("Linux") : productName;
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(name)
        .arg(part(1))
        .arg(part(2))
        .arg(part(3))
        .arg(edition);
}

QString localeCode()
{
    try {
        return localeCode(QLocale::system());
    } catch (...) {
        return QStringLiteral("xx");
    }
}

QString localeCode(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    const QLocale::Territory territory = locale.territory();
    if (language == QLocale::C || language == QLocale::AnyLanguage || territory == QLocale::AnyTerritory)
        return QStringLiteral("xx");
    // ISO639 allows codes of any part of the standard, so a language without a two-letter code
    // yields its three-letter one, as in "fil-PH".
    const QString lang = QLocale::languageToCode(language, QLocale::ISO639);
    const QString land = QLocale::territoryToCode(territory);
    if (lang.isEmpty() || land.isEmpty())
        return QStringLiteral("xx");
    return lang + QLatin1Char('-') + land;
}

QString machineGuidFromId(const QByteArray &machineIdFileContent)
{
    // The id is hashed as text, so the line end and letter case are evened out first; otherwise
    // the same id could give two identifiers.
    const QByteArray id = machineIdFileContent.trimmed().toLower();
    const bool valid = id.size() == 32
        && std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!valid)
        throw DecodeError("The machine id is not 32 hexadecimal digits");

    // A change to the key, the hash or the cut gives every machine a new identifier.
    QByteArray d = QMessageAuthenticationCode::hash(
        id, QByteArray::fromHex(OnlineConfig::MachineIdKey), QCryptographicHash::Sha256)
                       .left(16);
    // Shaped as a random (version 4) UUID, like the identifiers it stands in for.
    d[6] = char((d[6] & 0x0f) | 0x40);
    // Sets the top two bits to 10: 0xff becomes 0xbf, so the fourth group starts with 8, 9, a or
    // b.
    d[8] = char((d[8] & 0x3f) | 0x80);
    const QByteArray hex = d.toHex();
    return QString::fromLatin1(
        hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20));
}

QString readMachineGuid(const QString &machineIdPath)
{
    QFile file(machineIdPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The file is one short line; never read more than a little of it.
    return machineGuidFromId(file.read(256));
}

QString extractTagValue(const QString &line, const QString &tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return QString();
    QString name = tag;
    for (QChar &c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QLatin1String("</") + name + QLatin1Char('>');
    // Only the tag was lower-cased, so a line with "<Result>" doesn't match. In
    // "<result>0</result>" 18 characters less 8 and 9 leave one for the value. An empty value and
    // a failed match both return empty text.
    if (line.size() < open.size() + close.size() || !line.startsWith(open) || !line.endsWith(close))
        return QString();
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

QStringList splitReplyLines(const QString &reply)
{
    return splitTextLines(reply);
}

bool isValidCheckReply(const QString &reply)
{
    if (reply.startsWith(QLatin1String("ERROR")))
        return false;
    const QStringList lines = splitReplyLines(reply);
    if (lines.size() < 4)
        return false;
    const QString result = extractTagValue(lines.at(3), QStringLiteral("result"));
    return result == QLatin1String("0") || result == QLatin1String("1");
}

void CheckErrorLog::add(const QString &message)
{
    // An empty message counts as blank too, as all_of() is true for no characters; so m_text is
    // empty exactly while nothing is recorded.
    const bool blank = std::all_of(message.cbegin(), message.cend(), [](QChar c) { return c.unicode() <= u' '; });
    if (blank)
        return;
    if (m_text.isEmpty())
        m_text = message;
    else
        m_text += QLatin1String("\r\r") + message;
}
