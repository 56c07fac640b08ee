// Text lookup and language-file reading.
#include "localization/languagetexts.h"

#include "common/errors.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <optional>

namespace {
LanguageCatalog &catalogStore()
{
    static LanguageCatalog catalog;
    return catalog;
}

// The translation on `line` when the line begins with "{key}". It starts
// right after the key's own closing brace, so a key that itself holds "}"
// still finds the text that follows it.
std::optional<QString> translationAfterKey(const QString &line, const QString &key)
{
    const qsizetype braced = key.size() + 2;
    if (line.size() < braced || line.at(0) != QLatin1Char('{') || line.at(braced - 1) != QLatin1Char('}')
        || QStringView(line).mid(1, key.size()) != key)
        return std::nullopt;
    return line.mid(braced);
}
} // namespace

const LanguageCatalog &languageCatalog()
{
    return catalogStore();
}

void setLanguageCatalog(const LanguageCatalog &catalog)
{
    catalogStore() = catalog;
}

QString translateText(const QString &english)
{
    const LanguageCatalog &catalog = languageCatalog();
    if (catalog.activeLanguage.isEmpty())
        return english;
    for (const QString &line : catalog.texts) {
        if (const auto found = translationAfterKey(line, english))
            return found->isEmpty() ? english : *found;
    }
    return english;
}

QString lookupListText(const QString &key, const QStringList &lines)
{
    for (const QString &line : lines) {
        if (const auto found = translationAfterKey(line, key))
            return *found;
    }
    return key;
}

QStringList splitTextLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start).toString());
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}

QStringList parseLanguageFile(const QByteArray &bytes)
{
    // The decoder skips a leading byte-order mark by default. Stateless, so
    // that a sequence cut off at the end is replaced rather than held back
    // for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return splitTextLines(text);
}

QStringList readLanguageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = file.exists() ? EACCES : ENOENT;
        throw OsError(code, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    return parseLanguageFile(file.readAll());
}
