// The rules of each kind of game behind one small interface, as Game plays
// them: the deal, the steps a click, a drag or a push makes, how a step
// changes the board and how its tiles travel, the step that takes it back,
// and the steps that solve a board.
#pragma once

#include "game/board.h"
#include "game/gamekind.h"
#include "game/glide.h"

#include <optional>
#include <vector>

// A step as the history keeps it, named by two cells: for Swap the two cells
// whose tiles change places; for Slide the gap and the cell clicked in its
// row or column, whose tiles slide into it up to the gap; for Shift a cell of
// a row or column and its neighbour in the line (round the ends), the line
// turning so that the tile of the first goes to the second. With turned
// tiles, a step of Swap may also name one cell twice: its tile turns by
// `quarters` quarter turns clockwise.
struct Swap {
    Cell a;
    Cell b;
    int quarters = 0;
    bool operator==(const Swap &) const = default;
};
using Step = Swap;

// What a hint points at: a tile to move, and where it goes (for Swap, the
// home of a misplaced tile; for Slide, the gap its slide goes to; for
// Shift, the next cell along the line to turn).
struct Hint {
    Cell tile;
    Cell home;
    bool operator==(const Hint &) const = default;
};

class KindRules {
public:
    virtual ~KindRules() = default;

    // A new board of columns x rows, every part away from home as far as
    // the kind and the parts' looks allow, and solvable by the kind's steps.
    virtual Board deal(int columns, int rows, const RandomSource &random, const Looks &looks) const = 0;
    // The cell that stands empty while the game is played (Slide's gap).
    virtual std::optional<Cell> emptyCell(const Board &) const { return std::nullopt; }
    // The step a click on `cell` makes on its own (Slide); Swap's two picks
    // are Game's.
    virtual std::optional<Step> clickStep(const Board &, Cell) const { return std::nullopt; }
    // The step a drag from `from` to `to` makes (Shift).
    virtual std::optional<Step> dragStep(const Board &, Cell, Cell) const { return std::nullopt; }
    // The step a push of (dx, dy), one of the four directions, makes from
    // the keyboard: Slide moves the tile beside the gap that way, Shift
    // turns the line of `focus` that way.
    virtual std::optional<Step> pushStep(const Board &, Cell, int, int) const { return std::nullopt; }
    // Whether `step` can be made on `board`; a step read from a file is
    // checked so before it is trusted.
    virtual bool isValidStep(const Board &board, Step step) const = 0;
    virtual Board applied(const Board &board, Step step) const = 0;
    // How the tiles of `step` travel on `board`, as the glide shows them.
    virtual Move moveOf(const Board &board, Step step) const = 0;
    // The step that takes `step` back, on the board it led to.
    virtual Step inverse(Step step) const = 0;
    // Steps that solve `board`, each a player's move; empty when it is
    // solved or can't be.
    virtual std::vector<Step> solution(const Board &board) const = 0;
    // How long the glide of a step takes, from the speed the player chose:
    // a swap's tiles cross the board, a slide or a turn moves them one cell.
    virtual int glideDuration(int chosenMs) const { return chosenMs; }
};

const KindRules &kindRules(GameKind kind);

// The line step of a turn of the row (`row` true) or column `index` by
// `direction` (+1 towards higher columns or rows, -1 back) on a board of
// columns x rows.
Step lineStep(bool row, int index, int direction, int columns, int rows);
