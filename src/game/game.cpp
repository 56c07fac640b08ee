// The game's rules: picking, the glide, the counts and the saved form.
#include "game/game.h"

#include "game/decimal.h"
#include "game/glidemath.h"

#include <QStringList>

#include <algorithm>

double Glide::fraction() const
{
    return glideFraction(elapsedMs, durationMs);
}

QPointF Glide::exactA() const
{
    return QPointF(startA) + QPointF(startB - startA) * fraction();
}

QPointF Glide::exactB() const
{
    return QPointF(startB) + QPointF(startA - startB) * fraction();
}

QPoint Glide::positionA() const
{
    const QPointF at = exactA();
    return QPoint(roundHalfEven(at.x()), roundHalfEven(at.y()));
}

QPoint Glide::positionB() const
{
    const QPointF at = exactB();
    return QPoint(roundHalfEven(at.x()), roundHalfEven(at.y()));
}

Game Game::deal(const BoardGeometry &geometry, const RandomSource &random)
{
    Game game;
    game.m_geometry = geometry;
    game.m_board = Board::shuffled(geometry.columns, geometry.rows, random);
    return game;
}

Glide Game::glideBetween(Cell a, Cell b) const
{
    Glide glide;
    glide.a = a;
    glide.b = b;
    glide.startA = m_geometry.tileRect(a).topLeft();
    glide.startB = m_geometry.tileRect(b).topLeft();
    glide.durationMs = m_glideDurationMs;
    return glide;
}

Game::PickResult Game::pick(Cell cell)
{
    if (!showsTile(cell))
        return PickResult::Ignored;
    if (m_firstPick == cell) {
        m_firstPick.reset();
        return PickResult::Dropped;
    }
    if (!m_firstPick || m_glide) {
        m_firstPick = cell;
        return PickResult::FirstPicked;
    }
    m_glide = glideBetween(*m_firstPick, cell);
    m_firstPick.reset();
    ++m_moves;
    return PickResult::GlideStarted;
}

bool Game::dropPick()
{
    if (!m_firstPick)
        return false;
    m_firstPick.reset();
    return true;
}

void Game::setGlideDuration(int milliseconds)
{
    m_glideDurationMs = std::clamp(milliseconds, 1, LongestGlideMs);
}

Game::StepResult Game::advanceGlide(int elapsedMs)
{
    if (!m_glide)
        return StepResult::NoGlide;
    Glide &g = *m_glide;
    // Counted in 64 bits and capped at the glide's time, so that no step,
    // however long, wraps around.
    const qint64 run = qint64(g.elapsedMs) + std::max(elapsedMs, 0);
    if (run < g.durationMs) {
        g.elapsedMs = int(run);
        return StepResult::Stepped;
    }
    m_board.swap(g.a, g.b);
    m_glide.reset();
    // A pick kept during the glide stays only where a tile is still shown.
    if (m_firstPick && !showsTile(*m_firstPick))
        m_firstPick.reset();
    if (!m_board.isSolved())
        return StepResult::Arrived;
    m_won = true;
    return StepResult::Won;
}

void Game::tickClock()
{
    if (isClockRunning())
        ++m_seconds;
}

// The saved form, a line per field:
//   tilvaro-game 1
//   area 600 600
//   board 4 4
//   homes 1,2 0,3 ...      the home of each cell, column by column
//   stacking 0,1 2,2 ...   the cells in the order their tiles are stacked
//   pick 1,2               or "pick none"
//   glide 1,2 3,0 360 1000 first and second pick, the milliseconds run and the
//                          glide's whole time, or "glide none" (a line of three
//                          words, from before glides were timed, counts steps
//                          of 30 ms of a one-second glide)
//   moves 3
//   seconds 17
namespace {
const QLatin1String FormatTag("tilvaro-game");
constexpr int FormatVersion = 1;
constexpr int MaxAreaSide = 16384;
constexpr int MaxCount = 1000000000;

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
    lines << QStringLiteral("glide ")
            + (m_glide ? QStringLiteral("%1 %2 %3 %4")
                             .arg(cellText(m_glide->a), cellText(m_glide->b))
                             .arg(m_glide->elapsedMs)
                             .arg(m_glide->durationMs)
                       : QStringLiteral("none"));
    lines << QStringLiteral("moves %1").arg(m_moves);
    lines << QStringLiteral("seconds %1").arg(m_seconds);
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
    const QStringList keys {FormatTag, QStringLiteral("area"), QStringLiteral("board"), QStringLiteral("homes"),
        QStringLiteral("stacking"), QStringLiteral("pick"), QStringLiteral("glide"), QStringLiteral("moves"),
        QStringLiteral("seconds")};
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

    const auto version = numbers(0, 1, 1, MaxCount);
    if (!version || (*version)[0] != FormatVersion)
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
        if (!a || !b || !duration || !elapsed || *elapsed >= *duration || *a == *b || !game.showsTile(*a)
            || !game.showsTile(*b))
            return fail(QStringLiteral("bad glide"));
        game.m_glide = game.glideBetween(*a, *b);
        game.m_glide->durationMs = *duration;
        game.m_glide->elapsedMs = *elapsed;
    }
    const auto moves = numbers(7, 1, 0, MaxCount);
    const auto seconds = numbers(8, 1, 0, MaxCount);
    if (!moves || !seconds)
        return fail(QStringLiteral("bad counts"));
    game.m_moves = (*moves)[0];
    game.m_seconds = (*seconds)[0];
    game.m_won = game.m_board.isSolved();
    if (error)
        error->clear();
    return game;
}
