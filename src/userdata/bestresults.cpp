// Best results per kind of game and board size: the records, their file and
// their texts.
#include "userdata/bestresults.h"

#include "common/errors.h"
#include "game/boardgeometry.h"
#include "game/decimal.h"
#include "localization/languagetexts.h"
#include "localization/localnumbers.h"
#include "userdata/userfiles.h"

#include <QStringList>

#include <algorithm>

namespace {
// Keeps the shortest time and the fewest moves for each kind and size, and moves them between a
// map and a text file. recordResult() updates the map; saveBestResults() writes it through
// bestResultsToText(), and loadBestResults() reads it back through bestResultsFromText(), which
// accepts a file whole or not at all. Writer and reader share the header, date format, suffix and
// value limit, so a change to one of these affects files already saved. The functions at the end
// make the texts for the screen and hold no state.
const QLatin1String Header("Tilvaro best results");
constexpr int MaxValue = BestResultsMaxValue;
// Four kinds of 81 sizes of about 45 bytes: anything far larger is not our
// file.
constexpr qint64 MaxFileBytes = 64 * 1024;
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QLatin1String TurnedSuffix("+turned");
// Lines of the first version: no kind.
constexpr int FirstVersion = 1;

QString kindWord(RecordKind kind)
{
    return gameKindName(kind.kind) + (kind.turnedTiles ? QString(TurnedSuffix) : QString());
}

// Undoes kindWord(): the suffix is cut off first, then the rest must be a known kind name. Thus
// swap+turned gives Swap with turnedTiles set. The suffix is accepted after any kind.
std::optional<RecordKind> parseKindWord(QStringView word)
{
    RecordKind kind;
    if (word.endsWith(TurnedSuffix)) {
        kind.turnedTiles = true;
        word.chop(TurnedSuffix.size());
    }
    const std::optional<GameKind> game = gameKindFromName(word);
    if (!game)
        return std::nullopt;
    kind.kind = *game;
    return kind;
}

// Formatting the date again and comparing admits only the exact spelling that bestResultsToText()
// writes.
std::optional<QDate> parseDate(const QString &text)
{
    const QDate date = QDate::fromString(text, DateFormat);
    if (!date.isValid() || date.toString(DateFormat) != text)
        return std::nullopt;
    return date;
}
} // namespace

Improvement recordResult(BestResults &results, RecordKind kind, BoardSize size, int seconds, int moves, QDate date)
{
    // The file holds no count the reader would refuse; a game that long is
    // recorded at the most the file holds.
    seconds = std::clamp(seconds, 0, MaxValue);
    moves = std::clamp(moves, 0, MaxValue);
    const RecordKey key {kind, size};
    const auto found = results.find(key);
    if (found == results.end()) {
        results[key] = SizeBest {BestRecord {seconds, date}, BestRecord {moves, date}};
        return Improvement {true, true};
    }
    Improvement improvement;
    SizeBest &best = found->second;
    // Time and moves are judged apart, so the two records can come from different games. Against
    // 37 seconds and 22 moves, a win in 35 seconds with 25 moves replaces the time and its day
    // only.
    if (seconds < best.time.value) {
        best.time = BestRecord {seconds, date};
        improvement.time = true;
    }
    if (moves < best.moves.value) {
        best.moves = BestRecord {moves, date};
        improvement.moves = true;
    }
    return improvement;
}

QString bestResultsToText(const BestResults &results)
{
    QString text = QStringLiteral("%1 %2\n").arg(Header).arg(BestResultsVersion);
    // Here arg() writes plain digits whatever the user's locale, which the reader depends on;
    // localNumber() is for the screen only.
    for (const auto &[key, best] : results)
        text += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                    .arg(kindWord(key.kind))
                    .arg(key.size.columns)
                    .arg(key.size.rows)
                    .arg(best.time.value)
                    .arg(best.time.date.toString(DateFormat))
                    .arg(best.moves.value)
                    .arg(best.moves.date.toString(DateFormat));
    return text;
}

std::optional<BestResults> bestResultsFromText(const QString &text, QString *error)
{
    // Stores the reason if the caller wants it and yields the empty result, so each refusal below
    // is a single return.
    const auto fail = [error](const QString &why) -> std::optional<BestResults> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QStringList lines = splitTextLines(text);
    // Blank lines at the end are what an editor may leave; they hold nothing.
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || !lines[0].startsWith(Header + QLatin1Char(' ')))
        return fail(QStringLiteral("not a best results file"));
    const auto version = parseDecimal(lines[0].mid(Header.size() + 1), 1, MaxValue);
    if (!version)
        return fail(QStringLiteral("not a best results file"));
    if (*version != BestResultsVersion && *version != FirstVersion)
        return fail(QStringLiteral("format version %1 is not known").arg(*version));
    // The first version's lines are those of today without the kind.
    const int kindWords = *version == FirstVersion ? 0 : 1;

    BestResults results;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList words = lines[i].split(QLatin1Char(' '));
        const auto bad
            = [&] { return fail(QStringLiteral("line %1 is not a kind and size with its records").arg(i + 1)); };
        // split() keeps empty parts, so a doubled or trailing space adds a word and the line is
        // refused. The exact count, 7 words or 6 in version 1, also makes the indexing below
        // valid.
        if (words.size() != 6 + kindWords)
            return bad();
        // Without a kind word the default RecordKind stands in. kindWords also shifts the later
        // indexes: columns are word 1 today and word 0 in version 1.
        const auto kind = kindWords ? parseKindWord(words[0]) : std::optional<RecordKind>(RecordKind {});
        const auto columns = parseDecimal(words[kindWords], MinBoardCount, MaxBoardCount);
        const auto rows = parseDecimal(words[kindWords + 1], MinBoardCount, MaxBoardCount);
        const auto seconds = parseDecimal(words[kindWords + 2], 0, MaxValue);
        const auto timeDate = parseDate(words[kindWords + 3]);
        const auto moves = parseDecimal(words[kindWords + 4], 0, MaxValue);
        const auto movesDate = parseDate(words[kindWords + 5]);
        // The optionals may be dereferenced only after this test.
        if (!kind || !columns || !rows || !seconds || !timeDate || !moves || !movesDate)
            return bad();
        const RecordKey key {*kind, BoardSize {*columns, *rows}};
        // Without this check the later line would silently replace the earlier one's records.
        if (results.contains(key))
            return fail(QStringLiteral("line %1 repeats the size %2 of %3")
                            .arg(i + 1)
                            .arg(boardSizeText(key.size), kindWord(key.kind)));
        results[key] = SizeBest {BestRecord {*seconds, *timeDate}, BestRecord {*moves, *movesDate}};
    }
    // Clears what an earlier failed call may have left, so an empty text means success.
    if (error)
        error->clear();
    return results;
}

QString bestResultsPath(const QString &dataFolder)
{
    // Joined without a separator, so dataFolder has to end in a slash.
    return dataFolder + QStringLiteral("best-results.txt");
}

LoadedBestResults loadBestResults(const QString &path, const QDateTime &now)
{
    LoadedBestResults loaded;
    std::optional<BestResults> results;
    try {
        // With nothing to read, the return below leaves setAsidePath empty, so the caller can tell
        // this case from an unusable file.
        const std::optional<QByteArray> bytes = readSmallFile(path, MaxFileBytes);
        if (!bytes)
            return loaded;
        // Invalid UTF-8 turns into U+FFFD, which no line of ours accepts.
        results = bestResultsFromText(QString::fromUtf8(*bytes));
    } catch (const DecodeError &) {
        // Too large to be ours: set aside below.
    }
    // results is empty both after a refused text and after a DecodeError, and either way the file
    // is set aside. Other exceptions pass to the caller before this point, so a file that merely
    // could not be read stays where it is.
    if (results)
        loaded.results = std::move(*results);
    else
        loaded.setAsidePath = setFileAside(path, now);
    return loaded;
}

void saveBestResults(const QString &path, const BestResults &results)
{
    writeFileAtomically(path, bestResultsToText(results).toUtf8());
}

QString boardSizeText(BoardSize size)
{
    return QStringLiteral("%1 × %2").arg(localNumber(size.columns), localNumber(size.rows));
}

QString recordKindText(RecordKind kind)
{
    QString name;
    // A kind added to GameKind needs a case here, or its name stays empty.
    switch (kind.kind) {
    case GameKind::Swap: name = translateText(QStringLiteral("Swap")); break;
    case GameKind::Slide: name = translateText(QStringLiteral("Slide")); break;
    case GameKind::Shift: name = translateText(QStringLiteral("Shift")); break;
    }
    if (kind.turnedTiles)
        return QStringLiteral("%1, %2").arg(name, translateText(QStringLiteral("Turned Tiles")));
    return name;
}

// For 3729 seconds: 3729 / 3600 is 1 hour, 3729 / 60 % 60 is 62 % 60 = 2 minutes and 3729 % 60 is
// 9 seconds, giving 1:02:09.
QString bestTimeText(int seconds)
{
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 % 60;
    const QString secs = localNumber(seconds % 60, 2);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(localNumber(hours), localNumber(minutes, 2), secs);
    return QStringLiteral("%1:%2").arg(localNumber(minutes), secs);
}

QString newBestText(BoardSize size, Improvement improvement)
{
    const QString board = boardSizeText(size);
    // The double record has to be tested first, or it would be announced as a best time alone.
    // Each case is a whole sentence for translation, since word order differs between languages.
    if (improvement.time && improvement.moves)
        return translateText(QStringLiteral("New best time and fewest moves for %1!")).arg(board);
    if (improvement.time)
        return translateText(QStringLiteral("New best time for %1!")).arg(board);
    if (improvement.moves)
        return translateText(QStringLiteral("New best: fewest moves for %1!")).arg(board);
    return QString();
}
