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

// A glide step every 30 ms; every glide takes the same time however far
// apart the tiles are, arriving on the 34th tick (33 steps, then the snap).
inline constexpr int GlideTickMs = 30;

// Two tiles travelling along a straight line to each other's places: the
// first pick `a` towards the second `b`, `b` the other way, by the same step.
// `b` is drawn over `a` where their paths cross.
struct Glide {
    Cell a;
    Cell b;
    QPoint startA; // where the tiles stood when the glide began
    QPoint startB;
    double speed = 0; // pixels per second: the distance, so every glide takes a second
    double tickSeconds = GlideTickMs / 1000.0;
    double angle = 0; // direction from a to b
    QPointF exactA; // exact positions; the tiles are shown rounded half to even
    QPointF exactB;
    int steps = 0;

    QPoint positionA() const;
    QPoint positionB() const;
    bool operator==(const Glide &) const = default;
};

class Game {
public:
    enum class PickResult {
        Ignored, // during a glide, on a cell whose tile is home, or on the tile already picked
        FirstPicked,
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
    bool isWon() const { return m_won; }
    // The clock runs from the deal until the win.
    bool isClockRunning() const { return hasBoard() && !m_won; }

    // The player picks the tile in `cell`: the first pick is remembered, the
    // second starts the glide of the two.
    PickResult pick(Cell cell);
    // The player lets go of a first pick. False when there is none to drop
    // (nothing picked yet, or the picks have already become a glide).
    bool dropPick();
    // One tick of the glide timer.
    StepResult advanceGlide();
    // One tick of the one-second clock.
    void tickClock();

    // Gives the parts their looks, as a resumed game learns them from its
    // picture: a board that now looks whole is won, and a first pick on a
    // tile that now looks home is let go.
    void setLooks(const Looks &looks);

    // A text form that reads back to the same game (see fromText()).
    QString toText() const;
    // Reads toText()'s form; on any fault returns nothing and says why in
    // `error` (when given). Never trusts a count or a cell it has not checked.
    static std::optional<Game> fromText(const QString &text, QString *error = nullptr);

    bool operator==(const Game &) const = default;

private:
    Glide glideBetween(Cell a, Cell b) const;

    BoardGeometry m_geometry;
    Board m_board;
    std::optional<Cell> m_firstPick;
    std::optional<Glide> m_glide;
    int m_moves = 0;
    int m_seconds = 0;
    bool m_won = false;
};
