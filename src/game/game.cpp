// The game's rules: picking, moves, the counts and the saved form.
#include "game/game.h"

#include "game/decimal.h"
#include "game/glidemath.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {
// One more, short of the count the saved form can hold.
void countUp(int &count)
{
    if (count < MaxGameCount)
        ++count;
}
} // namespace

Game Game::deal(const BoardGeometry &geometry, const RandomSource &random)
{
    Game game;
    game.m_geometry = geometry;
    game.m_board = Board::shuffled(geometry.columns, geometry.rows, random);
    return game;
}

Game Game::deal(const BoardGeometry &geometry, const RandomSource &random, const Looks &looks)
{
    Game game;
    game.m_geometry = geometry;
    game.m_board = Board::shuffled(geometry.columns, geometry.rows, random, looks);
    return game;
}

void Game::setLooks(const Looks &looks)
{
    if (!hasBoard())
        return;
    m_board.setLooks(looks);
    if (m_firstPick && !showsTile(*m_firstPick))
        m_firstPick.reset();
    m_won = m_board.isSolved();
}

bool Game::finishIfSolved()
{
    if (!isSolved())
        return false;
    m_won = true;
    m_firstPick.reset();
    return true;
}

Move Game::swapMove(Cell a, Cell b)
{
    return Move {{Travel {a, b}, Travel {b, a}}};
}

Game::PickResult Game::pick(Cell cell, Move *move)
{
    if (!showsTile(cell))
        return PickResult::Ignored;
    if (m_firstPick == cell) {
        m_firstPick.reset();
        return PickResult::Dropped;
    }
    if (!m_firstPick) {
        m_firstPick = cell;
        return PickResult::FirstPicked;
    }
    const Cell first = *m_firstPick;
    m_board.swap(first, cell);
    if (move)
        *move = swapMove(first, cell);
    m_history.push_back(Swap {first, cell});
    if (m_history.size() > std::size_t(MaxHistory))
        m_history.erase(m_history.begin());
    m_redo.clear();
    m_firstPick.reset();
    countUp(m_moves);
    return PickResult::Moved;
}

bool Game::dropPick()
{
    if (!m_firstPick)
        return false;
    m_firstPick.reset();
    return true;
}

std::optional<Move> Game::undo()
{
    if (!canUndo())
        return std::nullopt;
    const Swap swap = m_history.back();
    m_history.pop_back();
    m_redo.push_back(swap);
    if (m_moves > 0)
        --m_moves;
    m_firstPick.reset();
    m_board.swap(swap.a, swap.b);
    return swapMove(swap.b, swap.a);
}

std::optional<Move> Game::redo()
{
    if (!canRedo())
        return std::nullopt;
    const Swap swap = m_redo.back();
    m_redo.pop_back();
    m_history.push_back(swap);
    countUp(m_moves);
    m_firstPick.reset();
    m_board.swap(swap.a, swap.b);
    return swapMove(swap.a, swap.b);
}

std::optional<Hint> Game::hint() const
{
    if (!hasBoard() || m_won)
        return std::nullopt;
    const Board &atRest = m_board;
    if (m_firstPick && !atRest.isHome(*m_firstPick))
        return Hint {*m_firstPick, atRest.homeOf(*m_firstPick)};
    for (int row = 0; row < atRest.rows(); ++row)
        for (int column = 0; column < atRest.columns(); ++column)
            if (const Cell cell {column, row}; !atRest.isHome(cell))
                return Hint {cell, atRest.homeOf(cell)};
    return std::nullopt;
}

std::optional<Hint> Game::takeHint()
{
    const std::optional<Hint> found = hint();
    if (found)
        countUp(m_hints);
    return found;
}

void Game::tickClock()
{
    if (isClockRunning())
        countUp(m_seconds);
}

// The saved form, a line per field:
//   tilvaro-game 1
//   area 600 600
//   board 4 4
//   homes 1,2 0,3 ...      the home of each cell, column by column
//   stacking 0,1 2,2 ...   the cells in the order their tiles are stacked
//   pick 1,2               or "pick none"
//   glide none             a glide in flight was once saved here: the two cells
//                          whose tiles were on their way, the milliseconds run
//                          and the glide's whole time (or three words, steps of
//                          30 ms); such a save is read as landed
//   moves 3
//   seconds 17
//   hints 1
//   history 0,1-2,2 1,1-0,0   the swaps since the deal, oldest first, or "history none"
//   redo 2,0-1,2              the swaps taken back, the next to make again last, or "redo none"
// The form of version 1 ends at "seconds", without hints and history.
namespace {
const QLatin1String FormatTag("tilvaro-game");
constexpr int FormatVersion = 2;
constexpr int FirstFormatVersion = 1;
constexpr int MaxAreaSide = 16384;
constexpr int MaxCount = MaxGameCount;

QString cellText(Cell cell)
{
    return QStringLiteral("%1,%2").arg(cell.column).arg(cell.row);
}

QString cellsText(const std::vector<Cell> &cells)
{
    QStringList parts;
    parts.reserve(qsizetype(cells.size()));
    for (Cell cell : cells)
        parts << cellText(cell);
    return parts.join(QLatin1Char(' '));
}

std::optional<Cell> parseCell(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const auto column = parseDecimal(parts[0], 0, MaxBoardCount - 1);
    const auto row = parseDecimal(parts[1], 0, MaxBoardCount - 1);
    if (!column || !row)
        return std::nullopt;
    return Cell {*column, *row};
}

QString swapsText(const std::vector<Swap> &swaps)
{
    if (swaps.empty())
        return QStringLiteral("none");
    QStringList parts;
    parts.reserve(qsizetype(swaps.size()));
    for (const Swap &swap : swaps)
        parts << cellText(swap.a) + QLatin1Char('-') + cellText(swap.b);
    return parts.join(QLatin1Char(' '));
}

// Swaps of two distinct cells of `board`.
std::optional<std::vector<Swap>> parseSwaps(const QStringList &words, const Board &board)
{
    std::vector<Swap> swaps;
    if (words == QStringList {QStringLiteral("none")})
        return swaps;
    if (words.size() > MaxHistory)
        return std::nullopt;
    swaps.reserve(std::size_t(words.size()));
    for (const QString &word : words) {
        const QStringList cells = word.split(QLatin1Char('-'));
        const auto a = cells.size() == 2 ? parseCell(cells[0]) : std::nullopt;
        const auto b = cells.size() == 2 ? parseCell(cells[1]) : std::nullopt;
        if (!a || !b || *a == *b || !board.contains(*a) || !board.contains(*b))
            return std::nullopt;
        swaps.push_back(Swap {*a, *b});
    }
    return swaps;
}

std::optional<std::vector<Cell>> parseCells(const QStringList &words)
{
    std::vector<Cell> cells;
    cells.reserve(std::size_t(words.size()));
    for (const QString &word : words) {
        const auto cell = parseCell(word);
        if (!cell)
            return std::nullopt;
        cells.push_back(*cell);
    }
    return cells;
}
} // namespace

QString Game::toText() const
{
    QStringList lines;
    lines << QStringLiteral("%1 %2").arg(FormatTag).arg(FormatVersion);
    lines << QStringLiteral("area %1 %2").arg(m_geometry.area.width()).arg(m_geometry.area.height());
    lines << QStringLiteral("board %1 %2").arg(m_board.columns()).arg(m_board.rows());
    lines << QStringLiteral("homes ") + cellsText(m_board.homes());
    lines << QStringLiteral("stacking ") + cellsText(m_board.stackingOrder());
    lines << QStringLiteral("pick ") + (m_firstPick ? cellText(*m_firstPick) : QStringLiteral("none"));
    lines << QStringLiteral("glide none");
    lines << QStringLiteral("moves %1").arg(m_moves);
    lines << QStringLiteral("seconds %1").arg(m_seconds);
    lines << QStringLiteral("hints %1").arg(m_hints);
    lines << QStringLiteral("history ") + swapsText(m_history);
    lines << QStringLiteral("redo ") + swapsText(m_redo);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<Game> Game::fromText(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<Game> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A save of the first version has no hints and no history.
    const int version = lines.value(0) == QStringLiteral("%1 %2").arg(FormatTag).arg(FormatVersion)
        ? FormatVersion
        : FirstFormatVersion;
    QStringList keys {FormatTag, QStringLiteral("area"), QStringLiteral("board"), QStringLiteral("homes"),
        QStringLiteral("stacking"), QStringLiteral("pick"), QStringLiteral("glide"), QStringLiteral("moves"),
        QStringLiteral("seconds")};
    if (version == FormatVersion)
        keys << QStringLiteral("hints") << QStringLiteral("history") << QStringLiteral("redo");
    if (lines.size() != keys.size())
        return fail(QStringLiteral("expected %1 lines, found %2").arg(keys.size()).arg(lines.size()));
    std::vector<QStringList> values;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QStringList words = lines[i].split(QLatin1Char(' '));
        if (words.takeFirst() != keys[i])
            return fail(QStringLiteral("line %1 should start with \"%2\"").arg(i + 1).arg(keys[i]));
        values.push_back(words);
    }
    const auto numbers = [&](int line, int count, int lowest, int highest) -> std::optional<std::vector<int>> {
        const QStringList &words = values[std::size_t(line)];
        if (words.size() != count)
            return std::nullopt;
        std::vector<int> out;
        for (const QString &word : words) {
            const auto n = parseDecimal(word, lowest, highest);
            if (!n)
                return std::nullopt;
            out.push_back(*n);
        }
        return out;
    };

    const auto versionNumber = numbers(0, 1, 1, MaxCount);
    if (!versionNumber || (*versionNumber)[0] != version)
        return fail(QStringLiteral("unknown format version"));
    const auto area = numbers(1, 2, 1, MaxAreaSide);
    if (!area)
        return fail(QStringLiteral("bad area"));
    const auto size = numbers(2, 2, MinBoardCount, MaxBoardCount);
    if (!size)
        return fail(QStringLiteral("bad board size"));
    const auto homes = parseCells(values[3]);
    const auto stacking = parseCells(values[4]);
    if (!homes || !stacking)
        return fail(QStringLiteral("bad cell"));

    Game game;
    game.m_geometry = BoardGeometry {QSize((*area)[0], (*area)[1]), (*size)[0], (*size)[1]};
    if (game.m_geometry.tileSize().isEmpty())
        return fail(QStringLiteral("area too small for the board"));
    game.m_board = Board::fromParts((*size)[0], (*size)[1], *homes, *stacking);
    if (game.m_board.isEmpty())
        return fail(QStringLiteral("homes or stacking are not a shuffle of the board's cells"));

    const QStringList &pick = values[5];
    if (pick != QStringList {QStringLiteral("none")}) {
        const auto cell = pick.size() == 1 ? parseCell(pick[0]) : std::nullopt;
        if (!cell || !game.showsTile(*cell))
            return fail(QStringLiteral("bad pick"));
        game.m_firstPick = cell;
    }
    const QStringList &glide = values[6];
    if (glide != QStringList {QStringLiteral("none")}) {
        const bool timed = glide.size() == 4;
        const bool valid = timed || glide.size() == 3;
        const auto a = valid ? parseCell(glide[0]) : std::nullopt;
        const auto b = valid ? parseCell(glide[1]) : std::nullopt;
        const auto duration = timed ? parseDecimal(glide[3], 1, LongestGlideMs) : std::optional<int>(NormalGlideMs);
        auto elapsed = valid ? parseDecimal(glide[2], 0, timed ? LongestGlideMs : 1000) : std::nullopt;
        if (elapsed && !timed)
            *elapsed *= GlideTickMs;
        if (!a || !b || !duration || !elapsed || *elapsed >= *duration || *a == *b || !game.m_board.contains(*a)
            || !game.m_board.contains(*b))
            return fail(QStringLiteral("bad glide"));
        // The tiles on their way are as good as landed: the rules know no
        // time.
        game.m_board.swap(*a, *b);
        if (game.m_firstPick && !game.showsTile(*game.m_firstPick))
            game.m_firstPick.reset();
    }
    const auto moves = numbers(7, 1, 0, MaxCount);
    const auto seconds = numbers(8, 1, 0, MaxCount);
    if (!moves || !seconds)
        return fail(QStringLiteral("bad counts"));
    game.m_moves = (*moves)[0];
    game.m_seconds = (*seconds)[0];
    if (version == FormatVersion) {
        const auto hints = numbers(9, 1, 0, MaxCount);
        if (!hints)
            return fail(QStringLiteral("bad hints"));
        game.m_hints = (*hints)[0];
        auto history = parseSwaps(values[10], game.m_board);
        auto redo = parseSwaps(values[11], game.m_board);
        // Every swap kept was a move counted.
        if (!history || !redo || history->size() + redo->size() > std::size_t(MaxHistory)
            || history->size() > std::size_t(game.m_moves))
            return fail(QStringLiteral("bad history"));
        game.m_history = std::move(*history);
        game.m_redo = std::move(*redo);
    }
    game.m_won = game.m_board.isSolved();
    if (error)
        error->clear();
    return game;
}
