// The rules of Shift: a whole row or column turns round by one cell. Deals,
// the reachability test and a solver that turns a board back to its homes.
#pragma once

#include "game/board.h"

#include <vector>

// One turn of a line.
struct LineShift {
    enum class Line { Row, Column } line = Line::Row;
    int index = 0; // the row or the column
    int direction = 1; // +1 moves the parts towards higher columns (rows), -1 back
    bool operator==(const LineShift &) const = default;
};

// The board with the row or column turned round by one cell: the part that
// leaves one end comes in at the other.
Board shifted(const Board &board, LineShift shift);

// A board every part of which stands off its home (as far as the board's
// size allows), that turns back to solved. On a board with an odd number of
// columns and of rows every turn is an even permutation, so the deal is one
// too. Draws from `random` only, so a seeded source deals the same board
// every time.
Board dealShift(int columns, int rows, const RandomSource &random);

// Whether turns can bring every part home: always, unless both the columns
// and the rows are odd and the arrangement is an odd permutation.
bool isShiftSolvable(const Board &board);

// Turns that bring every part to its own home. Empty when the board is
// solved already, and when no turns can solve it (unless two parts that
// look alike, once exchanged, make it solvable: then it is solved with those
// two exchanged).
std::vector<LineShift> solveShift(const Board &board);
