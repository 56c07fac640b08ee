// The best results of each kind of game and board size (the shortest time
// and the fewest moves of a won game, each with the day it was made), their
// text file, and which record a new win improves.
#pragma once

#include "game/boardgeometry.h"
#include "game/gamekind.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <compare>
#include <map>
#include <optional>

// One record: seconds or moves, and the day it was set.
struct BestRecord {
    int value = 0;
    QDate date;
    bool operator==(const BestRecord &) const = default;
};

struct SizeBest {
    BestRecord time; // seconds on the game's clock
    BestRecord moves;
    bool operator==(const SizeBest &) const = default;
};

// The kinds records are kept apart for: Swap with turned tiles is a game of
// its own beside plain Swap.
struct RecordKind {
    GameKind kind = GameKind::Swap;
    bool turnedTiles = false;
    auto operator<=>(const RecordKind &) const = default;
};

// The records of one size of one kind.
struct RecordKey {
    RecordKind kind;
    BoardSize size;
    auto operator<=>(const RecordKey &) const = default;
};

// Every kind and size played to a win: kinds in the menu's order (turned
// tiles after plain), then columns, then rows.
using BestResults = std::map<RecordKey, SizeBest>;

// Which records a win has set.
struct Improvement {
    bool time = false;
    bool moves = false;
    bool any() const { return time || moves; }
    bool operator==(const Improvement &) const = default;
};

// Records a won game of `kind`. The first win of a kind and size sets both
// of its records; afterwards a record changes only when beaten, so a tie
// keeps the earlier day. Counts beyond BestResultsMaxValue are recorded as
// that.
Improvement recordResult(BestResults &results, RecordKind kind, BoardSize size, int seconds, int moves, QDate date);

// The file, UTF-8 text with one line per kind and size, in the map's order:
//   Tilvaro best results 2
//   swap 4 4 37 2026-12-14 22 2026-12-13
//   swap+turned 3 3 51 2026-12-20 16 2026-12-20
// that is the kind (gameKindName(), "+turned" for turned tiles), columns,
// rows, the best time in seconds and its day, the fewest moves and their
// day (days as yyyy-MM-dd). Version 1 files, from before there were kinds,
// have no kind word: their lines are read as plain Swap. A later format
// raises the number on the first line.
inline constexpr int BestResultsVersion = 2;
// The largest time or move count the file holds.
inline constexpr int BestResultsMaxValue = 1000000000;
QString bestResultsToText(const BestResults &results);
// Reads bestResultsToText()'s form, of this version or version 1; blank
// lines at the end are let be. On any fault (another first line, a later
// version, a line that is not a kind and a size of 2 to 10 columns and rows
// with its two records, a kind and size twice) returns nothing and says why
// in `error`.
std::optional<BestResults> bestResultsFromText(const QString &text, QString *error = nullptr);

// "best-results.txt" in the data folder.
QString bestResultsPath(const QString &dataFolder);

struct LoadedBestResults {
    BestResults results;
    QString setAsidePath; // where an unusable file went; empty when there was none
};
// The results in the file at `path`: none when it does not exist; a file
// that can't be used (damaged, somebody else's, of a later version) is set
// aside at `now` and the results start empty. Throws OsError when the file
// can't be read or set aside.
LoadedBestResults loadBestResults(const QString &path, const QDateTime &now);
// Writes the results atomically; throws OsError.
void saveBestResults(const QString &path, const BestResults &results);

// "4 × 4" for the table and the messages.
QString boardSizeText(BoardSize size);
// The kind's name as the table shows it, translated: "Swap", "Slide",
// "Shift", and "Swap, Turned Tiles".
QString recordKindText(RecordKind kind);
// The best time as the table shows it: "0:37", "12:05", "1:02:09".
QString bestTimeText(int seconds);
// The status bar's line after a win that set a record; empty when none.
QString newBestText(BoardSize size, Improvement improvement);
