// What Slide and Shift share about a board as a permutation of its parts:
// its parity, and the changes a deal makes to settle no part on its home
// and the parity its rules need.
#pragma once

#include "game/board.h"

#include <vector>

// The cells of a board counted column by column, as Board keeps them.
inline int cellIndex(Cell cell, int rows)
{
    return cell.column * rows + cell.row;
}
inline Cell cellAt(int index, int rows)
{
    return Cell {index / rows, index % rows};
}

// For each cell (column by column), the index of the home of the part
// standing there.
std::vector<int> homeIndices(const Board &board);

// Whether `targets` (a permutation of 0..n-1) is odd.
bool isOddPermutation(const std::vector<int> &targets);

// Exchanges the parts of every cell whose part is home with those of a
// partner drawn from `random`, such that neither of the two is home after.
void moveOffHomes(Board &board, const RandomSource &random);

// Exchanges two parts, neither of them in `fixed`, to turn the board's
// permutation the other way round: a pair after which neither is home if
// there is one (drawn from `random`), else the pair that leaves the fewest
// home. Returns false when no pair is free to exchange.
bool flipParity(Board &board, const RandomSource &random, Cell fixed);

// Targets for a solver where the board cannot be solved as it stands: the
// same, but with the targets of two parts that look alike (neither of them
// in `fixed`) exchanged, which turns the permutation the other way round.
// Empty when no two such parts look alike.
std::vector<int> targetsWithLookalikesExchanged(const Board &board, Cell fixed);
