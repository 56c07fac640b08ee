// One game as a value: the board, the player's pick, the moves and the
// seconds. A move is made at once and handed back as a value; how its tiles
// travel on screen is the play session's business, not the rules'.
#pragma once

#include "game/board.h"
#include "game/boardgeometry.h"
#include "game/glide.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// Two cells whose tiles changed places: a move, as undo and redo keep it.
struct Swap {
    Cell a;
    Cell b;
    bool operator==(const Swap &) const = default;
};

// What a hint points at: a tile that is not home, and its home cell.
struct Hint {
    Cell tile;
    Cell home;
    bool operator==(const Hint &) const = default;
};

// The moves kept for undo, the oldest dropped beyond it: far more than any
// game takes, and small enough that the saved form stays a small file.
inline constexpr int MaxHistory = 5000;
// Moves, seconds and hints stop at this count: the saved form reads no more,
// so a game counted past it would not resume.
inline constexpr int MaxGameCount = 1000000000;

class Game {
public:
    enum class PickResult {
        Ignored, // on a cell whose tile is home, or off the board
        FirstPicked,
        Dropped, // the tile already picked, let go
        Moved, // the two tiles changed places: counts as a move
    };

    Game() = default; // no board: nothing to pick, the clock stands still

    // A new game on a shuffled board; nothing picked, no moves, no seconds.
    static Game deal(const BoardGeometry &geometry, const RandomSource &random);
    // The same over parts with `looks` (see Board): no part is dealt where
    // it looks home, as far as the looks allow. Parts that all look alike
    // make no game; the caller refuses those (Board::allLookAlike).
    static Game deal(const BoardGeometry &geometry, const RandomSource &random, const Looks &looks);

    bool hasBoard() const { return !m_board.isEmpty(); }
    const BoardGeometry &geometry() const { return m_geometry; }
    const Board &board() const { return m_board; }
    // True where a tile is shown: a board cell whose part is not home.
    bool showsTile(Cell cell) const { return m_board.contains(cell) && !m_board.isHome(cell); }
    std::optional<Cell> firstPick() const { return m_firstPick; }
    int moves() const { return m_moves; }
    int seconds() const { return m_seconds; }
    int hints() const { return m_hints; }
    // The swaps since the deal, oldest first; and the swaps taken back, the
    // latest last, that redo() makes again.
    const std::vector<Swap> &history() const { return m_history; }
    const std::vector<Swap> &redoList() const { return m_redo; }
    bool isWon() const { return m_won; }
    // Every tile is home. A move that solves the board does not end the game
    // by itself: until finishIfSolved(), the player may still take it back
    // (while its tiles are still seen on their way).
    bool isSolved() const { return hasBoard() && m_board.isSolved(); }
    // Ends a solved game: the clock stops, and undo, redo and hints are
    // offered no more. False, changing nothing, when the board is not solved.
    bool finishIfSolved();
    // The clock runs from the deal until the win.
    bool isClockRunning() const { return hasBoard() && !m_won; }

    // The player picks the tile in `cell`: the first pick is remembered, the
    // second swaps the two at once (the move made goes to `move`, when
    // given), and the picked tile again lets it go.
    PickResult pick(Cell cell, Move *move = nullptr);
    // The player lets go of a first pick. False when there is none to drop.
    bool dropPick();
    // The move that swaps the tiles of `a` and `b`: the first goes to the
    // second's cell, the second (drawn over it) to the first's.
    static Move swapMove(Cell a, Cell b);
    // One tick of the one-second clock.
    void tickClock();

    // Gives the parts their looks, as a resumed game learns them from its
    // picture: a board that now looks whole is won, and a first pick on a
    // tile that now looks home is let go.
    void setLooks(const Looks &looks);

    // Undo takes the last swap back: the two tiles change places again and
    // the move no longer counts. Redo makes the last swap taken back again,
    // as a move. A new move drops what redo would have made. Neither is
    // offered once the game is won. A first pick is let go. Each returns the
    // move made, nothing when there was nothing to do.
    bool canUndo() const { return !m_won && !m_history.empty(); }
    bool canRedo() const { return !m_won && !m_redo.empty(); }
    std::optional<Move> undo();
    std::optional<Move> redo();

    // The tile a hint points at: the picked tile, else the first tile not
    // home in reading order (row by row, each left to right). Nothing
    // without a game in progress.
    std::optional<Hint> hint() const;
    // The same, counted as a hint used.
    std::optional<Hint> takeHint();

    // A text form that reads back to the same game (see fromText()).
    QString toText() const;
    // Reads toText()'s form; on any fault returns nothing and says why in
    // `error` (when given). Never trusts a count or a cell it has not checked.
    static std::optional<Game> fromText(const QString &text, QString *error = nullptr);

    bool operator==(const Game &) const = default;

private:
    BoardGeometry m_geometry;
    Board m_board;
    std::optional<Cell> m_firstPick;
    int m_moves = 0;
    int m_seconds = 0;
    int m_hints = 0;
    std::vector<Swap> m_history;
    std::vector<Swap> m_redo;
    bool m_won = false;
};
