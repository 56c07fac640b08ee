// Fuzz target: a language file's bytes, read as the language window reads a
// credit and as both lookups read the active language.
#include "fuzzsupport.h"

#include "localization/languagechoice.h"
#include "localization/languagetexts.h"

#include <QFileInfo>

using fuzz::require;

namespace {
// The key a line offers: the text between its leading "{" and the first
// "}", else the whole line.
QString keyOfLine(const QString &line)
{
    const qsizetype close = line.indexOf(QLatin1Char('}'));
    if (line.startsWith(QLatin1Char('{')) && close > 0)
        return line.mid(1, close - 1);
    return line;
}

bool someLineIs(const QStringList &lines, const QString &key, const QString &text)
{
    return lines.contains(QLatin1Char('{') + key + QLatin1Char('}') + text);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QStringList lines = parseLanguageFile(bytes);
    // The text a file holds is its UTF-8 reading, byte-order mark left out,
    // with bad bytes as U+FFFD.
    require(lines == splitTextLines(QString::fromUtf8(bytes)), "the file's lines are its UTF-8 text's lines");
    for (const QString &line : lines)
        require(
            !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "a line holds no line end", line);

    LanguageCatalog catalog;
    catalog.activeLanguage = QStringLiteral("Fuzz");
    catalog.texts = lines;
    setLanguageCatalog(catalog);
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 8); ++i) {
        const QString key = keyOfLine(lines.at(i));
        const QString listed = lookupListText(key, lines);
        require(listed == key || someLineIs(lines, key, listed), "a list text comes from a line of its key", key);
        const QString shown = translateText(key);
        require(shown == key || (!shown.isEmpty() && someLineIs(lines, key, shown)),
            "a translation comes from a line of its key", key);
    }

    // The same bytes as an installed language's file, read for its credit.
    const QString path = fuzz::scratchPath(QStringLiteral("Fuzz.lang.txt"));
    fuzz::writeFile(path, bytes);
    const QString credit = translatorCredit(QStringLiteral("Fuzz"), QFileInfo(path).path());
    require(credit == lookupListText(QString::fromLatin1(CreditKey), lines), "the credit is the file's credit line",
        credit);
    for (const QString &shownLine : creditLines(credit))
        require(!shownLine.contains(QLatin1Char(',')), "a credit line holds one name", shownLine);
    return 0;
}
