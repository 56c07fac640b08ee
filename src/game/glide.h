// A move as a value, and the glide that shows it: the rules make a move at
// once; the tiles take their time on the way only on screen.
#pragma once

#include "game/board.h"
#include "game/boardgeometry.h"

#include <QPoint>
#include <QPointF>

#include <optional>
#include <vector>

// Every glide takes the same time however far apart the tiles are: a
// second, or a quarter of one for players who like it brisk.
inline constexpr int NormalGlideMs = 1000;
inline constexpr int QuickGlideMs = 250;
inline constexpr int LongestGlideMs = 60000;
// The step of GameSession::advanceGlide() when no time is given: a normal
// glide arrives on the 34th such step (33 steps, then the snap into place).
inline constexpr int GlideTickMs = 30;

// One tile's way in a move: the tile standing in `from` goes to `to`. A
// cell may lie just beyond the board, for a tile seen leaving at one end of
// a line and coming in at the other; coming in, it shows `part` (named by
// its home).
struct Travel {
    Cell from;
    Cell to;
    std::optional<Cell> part;
    int turnFrom = 0; // the tile's turn on leaving and on arriving, in quarter
    int turnTo = 0; // turns clockwise (a turning tile goes from one to the other)
    bool operator==(const Travel &) const = default;
};

// A move as the rules made it: the tiles that changed cells, in the order
// they are drawn on their way (a later one over an earlier one where their
// paths cross).
struct Move {
    std::vector<Travel> travels;
    bool operator==(const Move &) const = default;
};

// The tiles of a move on their way, each along a straight line from its old
// cell to its new one, as far as the time run allows.
struct Glide {
    Board before; // the board as it stood when the move began: what shows under the tiles in flight
    Move move;
    std::vector<QPoint> starts; // where each tile of the move stood, in board units
    std::vector<QPoint> ends; // and where it goes
    int durationMs = NormalGlideMs;
    int elapsedMs = 0; // the time the glide has run, below durationMs while it is in flight

    // The glide of `move` made on `before`, from its start.
    static Glide of(const Board &before, const Move &move, const BoardGeometry &geometry, int durationMs);

    // How far along the way the tiles are, 0 at the start to 1 on arrival.
    double fraction() const;
    // The exact place of the move's `index`th tile; it is shown rounded half
    // to even.
    QPointF exactPosition(std::size_t index) const;
    QPoint position(std::size_t index) const;
    // How far the `index`th tile is turned, in degrees clockwise.
    double degrees(std::size_t index) const;
    // The part (named by its home) that the `index`th tile shows.
    Cell partOf(std::size_t index) const
    {
        const Travel &travel = move.travels[index];
        return travel.part ? *travel.part : before.homeOf(travel.from);
    }
    // Runs the glide on by `elapsedMs` (nothing for no time or less); true
    // once it has run its whole time. Counted in 64 bits and capped, so that
    // no step, however long, wraps around.
    bool advance(int elapsedMs);
    // The glide of `back`, the move that undoes this one, made on `after`
    // (the board this glide leads to): the tiles turn round where they are,
    // and the way back takes as long as the way out had taken so far.
    Glide turnedRound(const Board &after, const Move &back, const BoardGeometry &geometry) const;

    bool operator==(const Glide &) const = default;
};

// What the board shows beyond the game's own board: the tiles of the last
// move on their way, and a pick made meanwhile, which becomes the first pick
// once they land.
struct Motion {
    std::optional<Glide> glide;
    std::optional<Cell> keptPick; // only while a glide is in flight
    bool operator==(const Motion &) const = default;
};
