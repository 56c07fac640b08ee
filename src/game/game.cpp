// The game's rules: picking, moves, the counts and the saved form.
#include "game/game.h"

#include "game/decimal.h"
#include "game/glidemath.h"
#include "game/shiftpuzzle.h"
#include "game/slidepuzzle.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {
// One more, short of the count the saved form can hold.
void countUp(int &count)
{
    // A count that has reached MaxGameCount stays there. fromText refuses anything higher, so one
    // more would make a saved game that can't be read back.
    if (count < MaxGameCount)
        ++count;
}
} // namespace

// Deals with Board's plain shuffle, without looks and without asking the rules of a kind. The copy
// in m_dealt is what restarted() and the saved form go back to.
Game Game::deal(const BoardGeometry &geometry, const RandomSource &random)
{
    Game game;
    game.m_geometry = geometry;
    game.m_board = Board::shuffled(geometry.columns, geometry.rows, random);
    game.m_dealt = game.m_board;
    return game;
}

Game Game::deal(const BoardGeometry &geometry, const RandomSource &random, const Looks &looks)
{
    return deal(GameKind::Swap, geometry, random, looks);
}

// The kind is stored first, then its rules make the board, then the tiles are turned, and only
// then is the deal copied and judged. Turning is for Swap alone: asked for with another kind, it
// is passed over and m_turnsTiles keeps its default.
Game Game::deal(
    GameKind kind, const BoardGeometry &geometry, const RandomSource &random, const Looks &looks, bool turnedTiles)
{
    Game game;
    game.m_kind = kind;
    game.m_geometry = geometry;
    game.m_board = game.rules().deal(geometry.columns, geometry.rows, random, looks);
    if (turnedTiles && kind == GameKind::Swap) {
        game.m_turnsTiles = true;
        // random(3) gives 0 to 2, so each tile is turned by 1 to 3 quarters and none starts
        // upright. The cells are walked column by column, so a seeded source gives the same turns
        // again.
        for (int column = 0; column < geometry.columns; ++column)
            for (int row = 0; row < geometry.rows; ++row)
                game.m_board.turn(Cell {column, row}, 1 + random(3));
    }
    // Copied after the turning, so that a restart brings the turns back too. The check below
    // leaves out the gap, where the kind has one: a gap in its own cell is no tile left home.
    game.m_dealt = game.m_board;
    // A deal that left a tile home (on a picture of one plain colour, say)
    // is an easier game than its size says.
    for (Cell cell : game.m_board.stackingOrder())
        if (game.m_board.isHome(cell) && game.emptyCellOf(game.m_board) != cell)
            game.m_countsForRecords = false;
    return game;
}

// Nothing comes back when the deal isn't known, as after reading a saved game that says "dealt
// none" or one of an older version.
std::optional<Game> Game::restarted() const
{
    if (!hasBoard() || m_dealt.isEmpty())
        return std::nullopt;
    // Only the deal and its settings are carried over. Counts, history, steps to redo and the pick
    // are not copied, so they start as in any new game.
    Game game;
    game.m_kind = m_kind;
    game.m_geometry = m_geometry;
    game.m_board = m_dealt;
    game.m_board.setLooks(m_board.looks());
    game.m_dealt = game.m_board;
    game.m_countsForRecords = m_countsForRecords;
    game.m_turnsTiles = m_turnsTiles;
    return game;
}

// `board` may be another board than the game's own, but the win asked about is this game's: once
// it is won there is no gap on any board.
std::optional<Cell> Game::emptyCellOf(const Board &board) const
{
    if (m_won || board.isEmpty())
        return std::nullopt;
    return rules().emptyCell(board);
}

// The kinds differ here. In Swap a tile is a cell whose part is not home; in the others it is
// every cell but the gap. Where the rules name no gap, the empty optional differs from every cell,
// so all of them show tiles.
bool Game::showsTileOn(const Board &board, Cell cell) const
{
    // Board's own lookups don't check their cell, so one off the board has to be turned away
    // before isHome reads it.
    if (!board.contains(cell))
        return false;
    // Where tiles move in lines, one that is home may have to move away
    // again: every tile stays a tile until the win.
    if (!picksPairs() && !m_won)
        return emptyCellOf(board) != cell;
    // A won game of the other kinds gets here as well. Its cells are all home, so it shows no
    // tiles and the picture stands whole.
    return !board.isHome(cell);
}

// Looks decide what counts as home, so everything that rests on isHome is worked out again: the
// pick and the win. The dealt board gets them too, but only if there is one.
void Game::setLooks(const Looks &looks)
{
    if (!hasBoard())
        return;
    m_board.setLooks(looks);
    if (!m_dealt.isEmpty())
        m_dealt.setLooks(looks);
    // With the new looks the picked cell may count as home. It shows no tile then, and a pick must
    // be on a tile.
    if (m_firstPick && !showsTile(*m_firstPick))
        m_firstPick.reset();
    // The win can go either way here. Say the parts of 0,0 and 0,1 stand in each other's cells and
    // all else is home: with equal looks the board is solved, with different ones it is not.
    m_won = m_board.isSolved();
}

// Moves don't set m_won themselves. A solved board stays in play until this is called, and only
// from then on do makeStep and the picks refuse it.
bool Game::finishIfSolved()
{
    if (!isSolved())
        return false;
    m_won = true;
    m_firstPick.reset();
    return true;
}

// Both tiles travel in the same move, each to the cell the other one leaves.
Move Game::swapMove(Cell a, Cell b)
{
    return Move {{Travel {a, b, std::nullopt}, Travel {b, a, std::nullopt}}};
}

// The one place where a step changes the board, shared by play(), undo() and redo(). It leaves the
// history, the counts and the pick to them, since each keeps those differently. A step that is
// refused changes nothing, and `move` is left as it was.
bool Game::makeStep(Step step, Move *move)
{
    if (!hasBoard() || m_won || !rules().isValidStep(m_board, step))
        return false;
    // Asked before the step is applied, because moveOf has to see the board the tiles are leaving.
    if (move)
        *move = rules().moveOf(m_board, step);
    m_board = rules().applied(m_board, step);
    return true;
}

// Makes a new step of the player's and records it. False means the rules refused it, and then
// neither history, redo nor counts have changed.
bool Game::play(Step step, Move *move)
{
    if (!makeStep(step, move))
        return false;
    m_history.push_back(step);
    // Over the limit the oldest step goes, so undo reaches back MaxHistory steps at most. fromText
    // refuses a longer list.
    if (m_history.size() > std::size_t(MaxHistory))
        m_history.erase(m_history.begin());
    // The steps taken back were made from a board that this step has just left, so they no longer
    // follow on.
    m_redo.clear();
    m_firstPick.reset();
    countUp(m_moves);
    return true;
}

std::vector<Step> Game::solution() const
{
    if (!hasBoard() || m_won)
        return {};
    return rules().solution(m_board);
}

// A Slide step with a = 3,3 (the gap) and b = 3,2 becomes the hint "3,2 to 3,3": first the tile,
// then where it goes.
Hint Game::hintFor(Step step) const
{
    // A slide's step names the gap first; the others the tile first.
    return m_kind == GameKind::Slide ? Hint {step.b, step.a} : Hint {step.a, step.b};
}

Game::PickResult Game::drag(Cell from, Cell to, Move *move)
{
    if (!hasBoard() || m_won)
        return PickResult::Ignored;
    // The rules work out which step a drag means, if any. play() then checks that step against the
    // board like any other, so a drag that fits nothing is ignored and not counted.
    const std::optional<Step> step = rules().dragStep(m_board, from, to);
    return step && play(*step, move) ? PickResult::Moved : PickResult::Ignored;
}

Game::PickResult Game::turn(Cell cell, Move *move)
{
    if (!m_turnsTiles || m_won || !showsTile(cell))
        return PickResult::Ignored;
    const std::optional<Cell> picked = m_firstPick;
    // A turn is a Step that names the same cell twice, here with one quarter. It goes through
    // play(), so it is counted and can be undone like a swap.
    if (!play(Step {cell, cell, 1}, move))
        return PickResult::Ignored;
    m_firstPick = picked;
    return PickResult::Moved;
}

Game::PickResult Game::push(Cell focus, int dx, int dy, Move *move)
{
    if (!hasBoard() || m_won)
        return PickResult::Ignored;
    const std::optional<Step> step = rules().pushStep(m_board, focus, dx, dy);
    return step && play(*step, move) ? PickResult::Moved : PickResult::Ignored;
}

Game::PickResult Game::pick(Cell cell, Move *move)
{
    // In the other kinds one click is a whole move and nothing is ever picked. The win is checked
    // here because showsTile, which turns clicks away after a win in Swap, is not asked on this
    // path.
    if (m_kind != GameKind::Swap) {
        if (m_won)
            return PickResult::Ignored;
        const std::optional<Step> step = rules().clickStep(m_board, cell);
        return step && play(*step, move) ? PickResult::Moved : PickResult::Ignored;
    }
    if (!showsTile(cell))
        return PickResult::Ignored;
    // A second click on the picked tile lets it go. It must not reach play() below: a step with
    // two equal cells means a turn, not a swap.
    if (m_firstPick == cell) {
        m_firstPick.reset();
        return PickResult::Dropped;
    }
    if (!m_firstPick) {
        m_firstPick = cell;
        return PickResult::FirstPicked;
    }
    // play() also clears the pick, so the next click starts a new pair.
    play(Step {*m_firstPick, cell}, move);
    return PickResult::Moved;
}

bool Game::dropPick()
{
    if (!m_firstPick)
        return false;
    m_firstPick.reset();
    return true;
}

// The inverse goes through makeStep, not play(), which would record it as a new step and clear the
// redo list.
std::optional<Move> Game::undo()
{
    if (!canUndo())
        return std::nullopt;
    const Step step = m_history.back();
    Move move;
    if (!makeStep(rules().inverse(step), &move))
        return std::nullopt;
    m_history.pop_back();
    // The step itself is kept, not its inverse, so that redo() can make it again as it stands.
    m_redo.push_back(step);
    // An undone move no longer counts. Seconds and hints are not given back.
    if (m_moves > 0)
        --m_moves;
    m_firstPick.reset();
    return move;
}

std::optional<Move> Game::redo()
{
    if (!canRedo())
        return std::nullopt;
    const Step step = m_redo.back();
    Move move;
    if (!makeStep(step, &move))
        return std::nullopt;
    m_redo.pop_back();
    // No limit is needed here. undo() and redo() only pass steps from one list to the other and
    // play() empties the redo list, so the two together never hold more than MaxHistory.
    m_history.push_back(step);
    countUp(m_moves);
    m_firstPick.reset();
    return move;
}

// Only looks for a hint and charges nothing; takeHint() is the one that counts it.
std::optional<Hint> Game::hint() const
{
    if (!hasBoard() || m_won)
        return std::nullopt;
    if (m_kind != GameKind::Swap) {
        // A real move towards the solution: the tile to move and where it goes.
        const std::vector<Step> steps = solution();
        if (steps.empty())
            return std::nullopt;
        return hintFor(steps.front());
    }
    const Board &atRest = m_board;
    // A picked tile is answered first, with the cell where it belongs, since the player is already
    // busy with it.
    if (m_firstPick && !atRest.isHome(*m_firstPick))
        return Hint {*m_firstPick, atRest.homeOf(*m_firstPick)};
    // Otherwise the first tile not home in reading order, row by row. A tile that stands in its
    // own cell but is turned is not home either: its hint names the same cell twice.
    for (int row = 0; row < atRest.rows(); ++row)
        for (int column = 0; column < atRest.columns(); ++column)
            if (const Cell cell {column, row}; !atRest.isHome(cell))
                return Hint {cell, atRest.homeOf(cell)};
    return std::nullopt;
}

std::optional<Hint> Game::takeHint()
{
    const std::optional<Hint> found = hint();
    // Only a hint that was found is counted.
    if (found)
        countUp(m_hints);
    return found;
}

void Game::tickClock()
{
    // One second is added for each call, so the caller sets the pace. Calls while the clock is
    // stopped add nothing.
    if (isClockRunning())
        countUp(m_seconds);
}

// The saved form, a line per field:
//   tilvaro-game 3
//   kind swap              swap, slide or shift
//   area 600 600
//   board 4 4
//   homes 1,2 0,3 ...      the home of each cell, column by column
//   stacking 0,1 2,2 ...   the cells in the order their tiles are stacked
//   dealt 0,1 1,1 ...      the homes as dealt, for a restart, or "dealt none"
//   pick 1,2               or "pick none"
//   moves 3
//   seconds 17
//   hints 1
//   history 0,1-2,2 1,1-0,0   the steps since the deal (see Step), oldest first, or "history none"
//   redo 2,0-1,2              the steps taken back, the next to make again last, or "redo none"
//   record yes                whether a win may set a best result (the deal had every tile away)
// Versions 1 and 2 are games of Swap, without "kind", "dealt" and "record"
// (a win counts), with a "glide" line after "pick": "glide none", or the two
// cells whose tiles were on their way, the milliseconds run and the glide's
// whole time (or three words, steps of 30 ms), read as landed. Version 1
// ends at "seconds", without hints and history.
namespace {
const QLatin1String FormatTag("tilvaro-game");
// toText writes this version only, while fromText reads the two before it as well.
constexpr int FormatVersion = 3;
constexpr int SwapOnlyVersion = 2;
constexpr int FirstFormatVersion = 1;
// Bounds the sides read from a file. BoardGeometry multiplies a side by a column or row before
// dividing: 16384 * 9 = 147456 is far below what an int holds.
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

// Checks a cell against the largest board, not the one being read: "9,9" passes here even for a 4
// x 4 board. Callers must hold it against their own board, as fromParts and parseSwaps do.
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
    // The word is needed: an empty list would leave one empty word after the key, which can't be
    // read as a step.
    if (swaps.empty())
        return QStringLiteral("none");
    QStringList parts;
    parts.reserve(qsizetype(swaps.size()));
    // Equal cells mark a turn, written with its quarters as "1,2+3"; a swap or slide is written as
    // "1,2-0,2".
    for (const Swap &swap : swaps)
        parts << (swap.a == swap.b ? cellText(swap.a) + QLatin1Char('+') + QString::number(swap.quarters)
                                   : cellText(swap.a) + QLatin1Char('-') + cellText(swap.b));
    return parts.join(QLatin1Char(' '));
}

// Walks the cells in the order of Board::homes(), adding each one's turn where tiles turn: "0,1/3"
// is the part of 0,1 turned three quarters.
QString dealtText(const Board &dealt, bool turns)
{
    QStringList parts;
    for (int column = 0; column < dealt.columns(); ++column)
        for (int row = 0; row < dealt.rows(); ++row) {
            const Cell cell {column, row};
            parts << cellText(dealt.homeOf(cell)) + (turns ? QStringLiteral("/%1").arg(dealt.turnOf(cell)) : QString());
        }
    return parts.join(QLatin1Char(' '));
}

// Asks turnOf for each cell instead of writing turns(), which is empty while all parts are
// upright. A 2 x 2 board then still gives "0 0 0 0", the one number per cell that setTurns asks
// for.
QString turnsText(const Board &board)
{
    QStringList parts;
    for (int column = 0; column < board.columns(); ++column)
        for (int row = 0; row < board.rows(); ++row)
            parts << QString::number(board.turnOf(Cell {column, row}));
    return parts.join(QLatin1Char(' '));
}

// Steps named by two distinct cells of `board`, or (a turn, where `turns`)
// by one cell and its quarter turns: "1,2+3".
std::optional<std::vector<Swap>> parseSwaps(const QStringList &words, const Board &board, bool turns)
{
    std::vector<Swap> swaps;
    if (words == QStringList {QStringLiteral("none")})
        return swaps;
    if (words.size() > MaxHistory)
        return std::nullopt;
    swaps.reserve(std::size_t(words.size()));
    for (const QString &word : words) {
        // Where tiles don't turn, a word like "1,2+3" falls through to the split at '-', gives a
        // single piece and is refused there.
        if (const QStringList turn = word.split(QLatin1Char('+')); turns && turn.size() == 2) {
            const auto cell = parseCell(turn[0]);
            // No turn by 0 quarters: such a step would change nothing.
            const auto quarters = parseDecimal(turn[1], 1, 3);
            if (!cell || !quarters || !board.contains(*cell))
                return std::nullopt;
            swaps.push_back(Swap {*cell, *cell, *quarters});
            continue;
        }
        const QStringList cells = word.split(QLatin1Char('-'));
        const auto a = cells.size() == 2 ? parseCell(cells[0]) : std::nullopt;
        const auto b = cells.size() == 2 ? parseCell(cells[1]) : std::nullopt;
        // Two equal cells are refused because such a step would be taken for a turn.
        if (!a || !b || *a == *b || !board.contains(*a) || !board.contains(*b))
            return std::nullopt;
        swaps.push_back(Swap {*a, *b});
    }
    return swaps;
}

// The number of cells is not checked here; Board::fromParts does that when it compares them with
// the board's cells.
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

// The lines must stand in the order of the keys in fromText, which reads them by position. The
// looks and the win are not written: looks have to be given again with setLooks, and the win is
// worked out from the board.
QString Game::toText() const
{
    QStringList lines;
    lines << QStringLiteral("%1 %2").arg(FormatTag).arg(FormatVersion);
    lines << QStringLiteral("kind ") + gameKindName(m_kind);
    lines << QStringLiteral("area %1 %2").arg(m_geometry.area.width()).arg(m_geometry.area.height());
    lines << QStringLiteral("board %1 %2").arg(m_board.columns()).arg(m_board.rows());
    lines << QStringLiteral("homes ") + cellsText(m_board.homes());
    lines << QStringLiteral("stacking ") + cellsText(m_board.stackingOrder());
    if (m_turnsTiles)
        lines << QStringLiteral("turned ") + turnsText(m_board);
    // Only the homes are written for the deal. fromText gives the dealt board the same stacking
    // order as the current one.
    lines << QStringLiteral("dealt ") + (m_dealt.isEmpty() ? QStringLiteral("none") : dealtText(m_dealt, m_turnsTiles));
    lines << QStringLiteral("pick ") + (m_firstPick ? cellText(*m_firstPick) : QStringLiteral("none"));
    lines << QStringLiteral("moves %1").arg(m_moves);
    lines << QStringLiteral("seconds %1").arg(m_seconds);
    lines << QStringLiteral("hints %1").arg(m_hints);
    lines << QStringLiteral("history ") + swapsText(m_history);
    lines << QStringLiteral("redo ") + swapsText(m_redo);
    lines << QStringLiteral("record ") + (m_countsForRecords ? QStringLiteral("yes") : QStringLiteral("no"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Works from the outside in: the version settles which lines must be there, their number and first
// words are checked, then each field in turn. Later checks lean on earlier ones, such as the pick
// on the finished board. The game is returned only when all have passed.
std::optional<Game> Game::fromText(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<Game> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    // toText ends with a line break, which leaves one empty piece after the split.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A first line that matches neither newer version is read as version 1 for now. The number
    // itself is checked further down.
    int version = FirstFormatVersion;
    for (int known : {FormatVersion, SwapOnlyVersion})
        if (lines.value(0) == QStringLiteral("%1 %2").arg(FormatTag).arg(known))
            version = known;
    QStringList keys {FormatTag};
    if (version == FormatVersion)
        keys << QStringLiteral("kind");
    keys << QStringLiteral("area") << QStringLiteral("board") << QStringLiteral("homes") << QStringLiteral("stacking");
    // A game whose tiles turn says how far each is turned.
    const bool turned = version == FormatVersion && lines.value(6).startsWith(QLatin1String("turned "));
    if (turned)
        keys << QStringLiteral("turned");
    if (version == FormatVersion)
        keys << QStringLiteral("dealt");
    keys << QStringLiteral("pick");
    if (version != FormatVersion)
        keys << QStringLiteral("glide");
    keys << QStringLiteral("moves") << QStringLiteral("seconds");
    if (version != FirstFormatVersion)
        keys << QStringLiteral("hints") << QStringLiteral("history") << QStringLiteral("redo");
    if (version == FormatVersion)
        keys << QStringLiteral("record");
    // Version 3 has 14 lines, or 15 with "turned"; version 2 has 12 and version 1 has 9. Once this
    // holds, lines[i] below can't run past the end.
    if (lines.size() != keys.size())
        return fail(QStringLiteral("expected %1 lines, found %2").arg(keys.size()).arg(lines.size()));
    QHash<QString, QStringList> values;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // split() gives at least one piece, even for an empty line, so there is a first word to
        // take.
        QStringList words = lines[i].split(QLatin1Char(' '));
        if (words.takeFirst() != keys[i])
            return fail(QStringLiteral("line %1 should start with \"%2\"").arg(i + 1).arg(keys[i]));
        values.insert(keys[i], words);
    }
    // Reads exactly `count` numbers in the range or nothing at all, so callers may index the
    // result without looking at its size.
    const auto numbers
        = [&](const QString &key, int count, int lowest, int highest) -> std::optional<std::vector<int>> {
        const QStringList &words = values[key];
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
    const auto single = [&](const QString &key) {
        const QStringList &words = values[key];
        return words.size() == 1 ? words[0] : QString();
    };

    // Catches a first line such as "tilvaro-game 7" that was taken for version 1 above: 7 is not
    // 1.
    const auto versionNumber = numbers(FormatTag, 1, 1, MaxCount);
    if (!versionNumber || (*versionNumber)[0] != version)
        return fail(QStringLiteral("unknown format version"));
    Game game;
    if (version == FormatVersion) {
        const auto kind = gameKindFromName(single(QStringLiteral("kind")));
        if (!kind)
            return fail(QStringLiteral("unknown kind of game"));
        game.m_kind = *kind;
    }
    const auto area = numbers(QStringLiteral("area"), 2, 1, MaxAreaSide);
    if (!area)
        return fail(QStringLiteral("bad area"));
    const auto size = numbers(QStringLiteral("board"), 2, MinBoardCount, MaxBoardCount);
    if (!size)
        return fail(QStringLiteral("bad board size"));
    const auto homes = parseCells(values[QStringLiteral("homes")]);
    const auto stacking = parseCells(values[QStringLiteral("stacking")]);
    if (!homes || !stacking)
        return fail(QStringLiteral("bad cell"));

    game.m_geometry = BoardGeometry {QSize((*area)[0], (*area)[1]), (*size)[0], (*size)[1]};
    // Whole division can leave nothing of a tile: an area 3 wide cut into 4 columns gives tiles 0
    // wide.
    if (game.m_geometry.tileSize().isEmpty())
        return fail(QStringLiteral("area too small for the board"));
    game.m_board = Board::fromParts((*size)[0], (*size)[1], *homes, *stacking);
    if (game.m_board.isEmpty())
        return fail(QStringLiteral("homes or stacking are not a shuffle of the board's cells"));
    // Every move keeps a board of Slide or Shift one its moves can solve:
    // any other was never a game of ours.
    if ((game.m_kind == GameKind::Slide && !isSlideSolvable(game.m_board))
        || (game.m_kind == GameKind::Shift && !isShiftSolvable(game.m_board)))
        return fail(QStringLiteral("a board its moves can't solve"));
    if (turned) {
        std::vector<int> turns;
        for (const QString &word : values[QStringLiteral("turned")]) {
            const auto quarters = parseDecimal(word, 0, 3);
            if (!quarters)
                return fail(QStringLiteral("bad turns"));
            turns.push_back(*quarters);
        }
        // setTurns refuses a list without one turn for each cell, so the length needs no check of
        // its own.
        if (game.m_kind != GameKind::Swap || !game.m_board.setTurns(std::move(turns)))
            return fail(QStringLiteral("bad turns"));
        // Set by the line being there, not by the turns: with all tiles upright the board keeps no
        // turns, yet this is still a game whose tiles can be turned.
        game.m_turnsTiles = true;
    }
    if (version == FormatVersion) {
        const QStringList &dealt = values[QStringLiteral("dealt")];
        if (dealt != QStringList {QStringLiteral("none")}) {
            // Where tiles turn, each home as dealt carries its turn: "0,1/3".
            QStringList cells;
            std::vector<int> dealtTurns;
            for (const QString &word : dealt) {
                const QStringList parts = word.split(QLatin1Char('/'));
                // The mark and the "turned" line go together: "0,1/3" in a game without turns is
                // refused, and so is "0,1" in one with them.
                if (parts.size() != (turned ? 2 : 1))
                    return fail(QStringLiteral("bad deal"));
                cells << parts[0];
                if (turned) {
                    const auto quarters = parseDecimal(parts[1], 0, 3);
                    if (!quarters)
                        return fail(QStringLiteral("bad deal"));
                    dealtTurns.push_back(*quarters);
                }
            }
            const auto dealtHomes = parseCells(cells);
            if (dealtHomes)
                game.m_dealt = Board::fromParts((*size)[0], (*size)[1], *dealtHomes, *stacking);
            // An empty dealt board covers two failures: a cell that couldn't be read, which skips
            // fromParts, and homes that are no permutation of the cells.
            if (game.m_dealt.isEmpty() || (turned && !game.m_dealt.setTurns(dealtTurns)))
                return fail(QStringLiteral("bad deal"));
        }
        const QString record = single(QStringLiteral("record"));
        if (record != QLatin1String("yes") && record != QLatin1String("no"))
            return fail(QStringLiteral("bad record"));
        game.m_countsForRecords = record == QLatin1String("yes");
    }

    const QStringList &pick = values[QStringLiteral("pick")];
    if (pick != QStringList {QStringLiteral("none")}) {
        const auto cell = pick.size() == 1 ? parseCell(pick[0]) : std::nullopt;
        // showsTile also turns away a cell off the board, which parseCell lets through, and one
        // whose part is home.
        if (game.m_kind != GameKind::Swap || !cell || !game.showsTile(*cell))
            return fail(QStringLiteral("bad pick"));
        game.m_firstPick = cell;
    }
    if (version != FormatVersion) {
        const QStringList &glide = values[QStringLiteral("glide")];
        if (glide != QStringList {QStringLiteral("none")}) {
            // Four words give the time run and the whole time in milliseconds. Three words give
            // ticks: "0,1 2,2 5" has run 5 * GlideTickMs of a glide that lasts NormalGlideMs.
            const bool timed = glide.size() == 4;
            const bool valid = timed || glide.size() == 3;
            const auto a = valid ? parseCell(glide[0]) : std::nullopt;
            const auto b = valid ? parseCell(glide[1]) : std::nullopt;
            const auto duration = timed ? parseDecimal(glide[3], 1, LongestGlideMs) : std::optional<int>(NormalGlideMs);
            auto elapsed = valid ? parseDecimal(glide[2], 0, timed ? LongestGlideMs : 1000) : std::nullopt;
            if (elapsed && !timed)
                *elapsed *= GlideTickMs;
            // The time run must be short of the whole: only a glide still on its way is accepted.
            if (!a || !b || !duration || !elapsed || *elapsed >= *duration || *a == *b || !game.m_board.contains(*a)
                || !game.m_board.contains(*b))
                return fail(QStringLiteral("bad glide"));
            // The tiles on their way are as good as landed: the rules know no
            // time.
            game.m_board.swap(*a, *b);
            // The pick was checked before this swap, which may have put a part at home in the
            // picked cell.
            if (game.m_firstPick && !game.showsTile(*game.m_firstPick))
                game.m_firstPick.reset();
        }
    }
    const auto moves = numbers(QStringLiteral("moves"), 1, 0, MaxCount);
    const auto seconds = numbers(QStringLiteral("seconds"), 1, 0, MaxCount);
    if (!moves || !seconds)
        return fail(QStringLiteral("bad counts"));
    game.m_moves = (*moves)[0];
    game.m_seconds = (*seconds)[0];
    if (version != FirstFormatVersion) {
        const auto hints = numbers(QStringLiteral("hints"), 1, 0, MaxCount);
        if (!hints)
            return fail(QStringLiteral("bad hints"));
        game.m_hints = (*hints)[0];
        // The board is passed only to keep the cells within its bounds. Whether the steps can be
        // made is checked below.
        auto history = parseSwaps(values[QStringLiteral("history")], game.m_board, game.m_turnsTiles);
        auto redo = parseSwaps(values[QStringLiteral("redo")], game.m_board, game.m_turnsTiles);
        // Every step kept was a move counted.
        if (!history || !redo || history->size() + redo->size() > std::size_t(MaxHistory)
            || history->size() > std::size_t(game.m_moves))
            return fail(QStringLiteral("bad history"));
        // Each step must be one the rules can take back, or make again, from
        // the board where it would be.
        const KindRules &rules = game.rules();
        Board back = game.m_board;
        // Both lists are walked from their end, on copies of the board. With history A B and redo
        // D C, B and then A are taken back from the current board, and C and then D are made on
        // it, just as undo() and redo() would.
        for (auto step = history->rbegin(); step != history->rend(); ++step) {
            const Step inverse = rules.inverse(*step);
            if (!rules.isValidStep(back, inverse))
                return fail(QStringLiteral("bad history"));
            back = rules.applied(back, inverse);
        }
        Board forward = game.m_board;
        for (auto step = redo->rbegin(); step != redo->rend(); ++step) {
            if (!rules.isValidStep(forward, *step))
                return fail(QStringLiteral("bad history"));
            forward = rules.applied(forward, *step);
        }
        game.m_history = std::move(*history);
        game.m_redo = std::move(*redo);
    }
    // No looks are known yet, so only parts in their true cells count as home. setLooks judges the
    // win again once they are given.
    game.m_won = game.m_board.isSolved();
    if (error)
        error->clear();
    return game;
}
