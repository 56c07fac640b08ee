// One game as a value: the board, the player's pick, the glide of two tiles
// to each other's places, the moves and the seconds. The main window owns one
// and advances it from clicks and timer ticks; the board view draws it.
#pragma once

#include "game/board.h"
#include "game/boardgeometry.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// Every glide takes the same time however far apart the tiles are: a
// second, or a quarter of one for players who like it brisk.
inline constexpr int NormalGlideMs = 1000;
inline constexpr int QuickGlideMs = 250;
inline constexpr int LongestGlideMs = 60000;
// The step of Game::advanceGlide() when no time is given: a normal glide
// arrives on the 34th such step (33 steps, then the snap into place).
inline constexpr int GlideTickMs = 30;

// Two tiles travelling along a straight line to each other's places: the
// first pick `a` towards the second `b`, `b` the other way, each as far as
// the time run allows. `b` is drawn over `a` where their paths cross.
struct Glide {
    Cell a;
    Cell b;
    QPoint startA; // where the tiles stood when the glide began
    QPoint startB;
    int durationMs = NormalGlideMs;
    int elapsedMs = 0; // the time the glide has run, below durationMs while it is in flight

    // How far along the way the tiles are, 0 at the start to 1 on arrival.
    double fraction() const;
    // Exact positions; the tiles are shown rounded half to even.
    QPointF exactA() const;
    QPointF exactB() const;
    QPoint positionA() const;
    QPoint positionB() const;
    bool operator==(const Glide &) const = default;
};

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
        FirstPicked, // during a glide too: the pick waits for it to land
        Dropped, // the tile already picked, let go
        GlideStarted, // counts as a move
    };
    enum class StepResult {
        NoGlide,
        Stepped,
        Arrived, // the two tiles have changed places
        Won, // ... and that put the last tile home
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
    const std::optional<Glide> &glide() const { return m_glide; }
    bool isGliding() const { return m_glide.has_value(); }
    int moves() const { return m_moves; }
    int seconds() const { return m_seconds; }
    int hints() const { return m_hints; }
    // The swaps since the deal, oldest first, as the board stands once any
    // glide has landed; and the swaps taken back, the latest last, that
    // redo() makes again.
    const std::vector<Swap> &history() const { return m_history; }
    const std::vector<Swap> &redoList() const { return m_redo; }
    bool isWon() const { return m_won; }
    // The clock runs from the deal until the win.
    bool isClockRunning() const { return hasBoard() && !m_won; }

    // The player picks the tile in `cell`: the first pick is remembered, the
    // second starts the glide of the two, and the picked tile again lets it
    // go. While a glide is in flight a pick is kept, the latest one, as the
    // first pick once the glide lands (dropped if its cell is home by then).
    PickResult pick(Cell cell);
    // The player lets go of a first pick. False when there is none to drop
    // (nothing picked yet, or the picks have already become a glide).
    bool dropPick();
    // Sets the time glides started from now on take.
    void setGlideDuration(int milliseconds);
    int glideDuration() const { return m_glideDurationMs; }
    // Runs the glide on by `elapsedMs` of its time; a glide that has run its
    // whole time lands. A step of no time (or less) moves nothing.
    StepResult advanceGlide(int elapsedMs = GlideTickMs);
    // One tick of the one-second clock.
    void tickClock();

    // Gives the parts their looks, as a resumed game learns them from its
    // picture: a board that now looks whole is won, and a first pick on a
    // tile that now looks home is let go.
    void setLooks(const Looks &looks);

    // Undo takes the last swap back: the two tiles glide back and the move
    // no longer counts. Redo makes the last swap taken back again, as a
    // move. A new move drops what redo would have made. Neither is offered
    // once the game is won. A first pick is let go. While a glide is under
    // way it lands first; when the swap to take back or make again is that
    // very glide's, the tiles turn round where they are instead, so that a
    // quick undo of a move never shows it landing. False when there was
    // nothing to do.
    bool canUndo() const { return !m_won && !m_history.empty(); }
    bool canRedo() const { return !m_won && !m_redo.empty(); }
    bool undo();
    bool redo();

    // The tile a hint points at, on the board as it stands once any glide
    // has landed: the picked tile, else the first tile not home in reading
    // order (row by row, each left to right). Nothing without a game in
    // progress.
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
    Glide glideBetween(Cell a, Cell b) const;
    // The glide of the tile in `from` to `to` and back, after the one in
    // flight (see undo()).
    void glideSwap(Cell from, Cell to);

    BoardGeometry m_geometry;
    Board m_board;
    std::optional<Cell> m_firstPick;
    std::optional<Glide> m_glide;
    int m_glideDurationMs = NormalGlideMs;
    int m_moves = 0;
    int m_seconds = 0;
    int m_hints = 0;
    std::vector<Swap> m_history;
    std::vector<Swap> m_redo;
    bool m_won = false;
};
