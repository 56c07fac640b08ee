// Games made to order for tests, on the game library alone: seeded
// randomness, a board from its homes, the tiles shown, a glide run to its
// end.
#pragma once

#include "game/board.h"
#include "game/game.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// The same draws for the same seed, on every machine.
inline RandomSource seededRandom(std::uint64_t seed)
{
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(*engine)); };
}

// A game from its saved form; a fixture the reader refuses ends the test run.
inline Game gameFromText(const QString &text)
{
    QString error;
    const auto game = Game::fromText(text, &error);
    if (!game)
        qFatal("fixture game rejected: %s", qPrintable(error));
    return *game;
}

// The saved form of a game at rest whose parts stand at `homes` (column by
// column), stacked in board order.
inline QString gameTextWithHomes(int columns, int rows, const std::vector<Cell> &homes, int moves = 0, int seconds = 0)
{
    QString text = QStringLiteral("tilvaro-game 1\narea 600 600\nboard %1 %2\nhomes").arg(columns).arg(rows);
    for (Cell h : homes)
        text += QStringLiteral(" %1,%2").arg(h.column).arg(h.row);
    text += QStringLiteral("\nstacking");
    const Board order(columns, rows);
    for (Cell c : order.homes())
        text += QStringLiteral(" %1,%2").arg(c.column).arg(c.row);
    text += QStringLiteral("\npick none\nglide none\nmoves %1\nseconds %2\n").arg(moves).arg(seconds);
    return text;
}

inline Game gameWithHomes(int columns, int rows, const std::vector<Cell> &homes)
{
    return gameFromText(gameTextWithHomes(columns, rows, homes));
}

// A 3 x 3 board where three parts stand in each other's homes and the rest
// are home: tiles show at (1,0), (2,1) and (0,2) only.
inline Game threeTilesLeft(int moves = 0, int seconds = 0)
{
    return gameFromText(gameTextWithHomes(
        3, 3, {{0, 0}, {0, 1}, {1, 0}, {2, 1}, {1, 1}, {1, 2}, {2, 0}, {0, 2}, {2, 2}}, moves, seconds));
}

// The cells that show a tile, bottom of the stack first.
inline std::vector<Cell> shownCells(const Game &game)
{
    std::vector<Cell> cells;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            cells.push_back(cell);
    return cells;
}

// The game once its last move has been seen to land: a solved board is won.
inline Game landed(Game game)
{
    game.finishIfSolved();
    return game;
}
