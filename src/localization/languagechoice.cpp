// Language list, flags, credits and the restart script.
#include "localization/languagechoice.h"

#include "common/errors.h"
#include "localization/languagetexts.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {
struct Flag {
    const char *picture;
    const char *item; // nullptr: drawn for no listed language
    const char8_t *ownName; // the language's name in itself, as the list shows it
};

// Language names as they stand in the language files' names, without spaces,
// and as their speakers write them.
constexpr std::array<Flag, FlagCount> Flags {{
    {"xx", nullptr, nullptr},
    {"flag", "English", u8"English"},
    {"de", "German", u8"Deutsch"},
    {"fr", "French", u8"Français"},
    {"tr", "Turkish", u8"Türkçe"},
    {"al", "Albanian", u8"Shqip"},
    {"sa", "Arabic", u8"العربية"},
    {"bg", "Bulgarian", u8"Български"},
    {"cn", "ChineseSimplified", u8"简体中文"},
    {"tw", "ChineseTraditional", u8"繁體中文"},
    {"cz", "Czech", u8"Čeština"},
    {"nl", "Dutch", u8"Nederlands"},
    {"fi", "Finnish", u8"Suomi"},
    {"gr", "Greek", u8"Ελληνικά"},
    {"il", "Hebrew", u8"עברית"},
    {"hu", "Hungarian", u8"Magyar"},
    {"it", "Italian", u8"Italiano"},
    {"jp", "Japanese", u8"日本語"},
    {"kr", "Korean", u8"한국어"},
    {"ir", "Persian", u8"فارسی"},
    {"pl", "Polish", u8"Polski"},
    {"br", "PortugueseBrazil", u8"Português (Brasil)"},
    {"pt", "PortuguesePortugal", u8"Português (Portugal)"},
    {"ru", "Russian", u8"Русский"},
    {"si", "Slovenian", u8"Slovenščina"},
    {"es", "Spanish", u8"Español"},
    {"se", "Swedish", u8"Svenska"},
    {"ua", "Ukrainian", u8"Українська"},
    {"us", nullptr, nullptr},
}};

// write() until everything is out; false with errno set on failure.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

int flagIndex(const QString &item)
{
    for (int i = 0; i < FlagCount; ++i) {
        if (Flags[std::size_t(i)].item && item == QLatin1String(Flags[std::size_t(i)].item))
            return i;
    }
    return 0;
}

QString languageOwnName(const QString &item)
{
    for (const Flag &flag : Flags) {
        if (flag.item && item == QLatin1String(flag.item))
            return QString::fromUtf8(flag.ownName);
    }
    return item;
}

QString flagPicturePath(int index)
{
    if (index < 0 || index >= FlagCount)
        index = 0;
    return QStringLiteral(":/flags/%1.png").arg(QLatin1String(Flags[std::size_t(index)].picture));
}

QString languageNameFromFile(const QString &entry)
{
    const qsizetype at = entry.indexOf(QLatin1String(LanguageFileSuffix), 0, Qt::CaseSensitive);
    return at < 0 ? QString() : entry.left(at);
}

QStringList languageItems(const QStringList &languageFiles)
{
    QStringList items {QString::fromLatin1(BuiltInLanguage)};
    for (const QString &entry : languageFiles)
        items.append(languageNameFromFile(entry));
    // By what the list shows, each language in its own name, so a player
    // finds "Deutsch" under D. A fixed order rather than the user's
    // collation, so the list reads the same whatever locale the game runs
    // in: accents and letter case set no place ("Čeština" reads under C),
    // only ties; scripts follow each other as Unicode orders them.
    const auto shown = [](const QString &item) {
        const QString name = languageOwnName(item);
        return std::pair {name.normalized(QString::NormalizationForm_D), name};
    };
    std::stable_sort(items.begin(), items.end(), [&](const QString &a, const QString &b) {
        const auto [decomposedA, nameA] = shown(a);
        const auto [decomposedB, nameB] = shown(b);
        const auto base = [](const QString &decomposed) {
            QString letters;
            for (const QChar c : decomposed)
                if (c.category() != QChar::Mark_NonSpacing)
                    letters += c;
            return letters;
        };
        if (const int folded = base(decomposedA).compare(base(decomposedB), Qt::CaseInsensitive); folded != 0)
            return folded < 0;
        return nameA.compare(nameB, Qt::CaseSensitive) < 0;
    });
    return items;
}

QString translatorCredit(const QString &item, const QString &languageFolder)
{
    if (item == QLatin1String(BuiltInLanguage))
        return QString::fromLatin1(BuiltInCredit);
    const QString path = languageFolder + QLatin1Char('/') + item + QLatin1String(LanguageFileSuffix);
    try {
        return lookupListText(QString::fromLatin1(CreditKey), readLanguageFile(path));
    } catch (const std::exception &) {
        // A missing or unreadable file only leaves the credit empty.
        return QString();
    }
}

QStringList creditLines(const QString &credit)
{
    QStringList lines;
    if (credit.isEmpty())
        return lines;
    for (const QString &piece : credit.split(QLatin1Char(',')))
        lines.append(piece.trimmed());
    return lines;
}

QString restartScriptPath(const QString &dataFolder)
{
    QString path = dataFolder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QStringLiteral("start.bat");
}

QByteArray shellQuote(const QByteArray &bytes)
{
    QByteArray quoted;
    quoted.reserve(bytes.size() + 2);
    quoted += '\'';
    for (const char c : bytes) {
        // Inside single quotes only the quote itself is special: close the
        // quoted part, add an escaped quote, open a new quoted part.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

QByteArray restartScriptText(const QString &executable)
{
    QByteArray text;
    text += "#!/bin/sh\n";
    text += "# This file was created automatically to restart the program.\n";
    text += "# It is safe to delete this file.\n";
    // Gives the running copy time to close before the new one starts.
    text += "sleep 1\n";
    text += "exec " + shellQuote(QFile::encodeName(executable)) + '\n';
    return text;
}

void writeRestartScript(const QString &path, const QByteArray &text)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [&](int code) {
        return OsError(code,
            translateText(QStringLiteral("Cannot create file \"%1\". %2"))
                .arg(path, QString::fromLocal8Bit(std::strerror(code)))
                .toStdString());
    };
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw failed(errno);
    if (!writeAll(fd, text.constData(), text.size())) {
        const int code = errno;
        ::close(fd);
        throw failed(code);
    }
    if (::close(fd) != 0)
        throw failed(errno);
}
