// The rules of Slide: the part whose home is the bottom-right cell is taken
// away, and the tiles beside the gap slide into it. Deals, the solvability
// test and a solver that plays a board back to its homes.
#pragma once

#include "game/board.h"

#include <vector>

// The cell that stands empty: the one holding the part whose home is the
// bottom-right cell (columns - 1, rows - 1).
Cell slideGap(const Board &board);

// A board every part of which stands off its home (as far as the board's
// size allows), that slides back to solved. Draws from `random` only, so a
// seeded source deals the same board every time.
Board dealSlide(int columns, int rows, const RandomSource &random);

// Whether slides can bring every part home: the parity of the parts'
// arrangement must match that of the gap's distance from its home, since
// each slide changes both.
bool isSlideSolvable(const Board &board);

// Slides that bring every part to its own home, each the cell beside the gap
// whose tile slides into it. Empty when the board is solved already, and
// when no slides can solve it (unless two parts that look alike, once
// exchanged, make it solvable: then it is solved with those two exchanged).
std::vector<Cell> solveSlide(const Board &board);

// The board after the tile in `cell`, beside the gap, slid into it.
Board slid(const Board &board, Cell cell);
