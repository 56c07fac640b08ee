// Which part of the picture stands in each cell, and the shuffle that deals
// the parts out at the start of a game.
//
// Parts whose pixels are equal share a look: a part standing on a cell whose
// own part looks the same is as good as home there, since nobody can tell
// the two apart.
#pragma once

#include "game/boardgeometry.h"

#include <functional>
#include <vector>

// A uniform integer from 0 to n-1 (n >= 1).
using RandomSource = std::function<int(int)>;

// The look of each part, column by column (column 0 row 0, column 0 row 1,
// ...): parts with equal pixels share a number. Empty: every part looks
// different from every other.
using Looks = std::vector<int>;

// The shuffle draws a cell at random until it finds a free one other than the
// tile's home. Only after this many draws is a free home accepted: in
// practice only the last tile, when its home is the last free cell.
inline constexpr int AnyFreeCellAfterDraws = 99999;
// A generator that keeps missing the free cells is given up on here, and the
// first free cell is taken.
inline constexpr int StopDrawingAfter = 999999;

class Board {
public:
    Board() = default; // no cells: nothing to play
    // Every part at home.
    Board(int columns, int rows);

    // Deals every part to a random free cell other than its own home. Homes
    // are dealt column by column, each drawing a column and then a row from
    // `random`, so a seeded source gives the same board every time.
    static Board shuffled(int columns, int rows, const RandomSource &random);
    // The same shuffle over parts with `looks` (one per cell), after which
    // no part stays where it looks home, as far as that can be: when one
    // look covers more than half the board, only the fewest parts that must
    // (twice its count less the cells) do. Swaps of two parts drawn from
    // `random` clear the others.
    static Board shuffled(int columns, int rows, const RandomSource &random, const Looks &looks);
    // The fewest parts any deal over `looks` leaves looking home.
    static int fewestLookingHome(const Looks &looks);
    // Whether every part of `looks` looks the same: no deal changes the picture.
    static bool allLookAlike(const Looks &looks);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    bool isEmpty() const { return m_homes.empty(); }
    bool contains(Cell cell) const
    {
        return cell.column >= 0 && cell.column < m_columns && cell.row >= 0 && cell.row < m_rows;
    }

    // The home of the part that stands in `cell`.
    Cell homeOf(Cell cell) const { return m_homes[index(cell)]; }
    // The look of the part whose home is `home`.
    int lookOf(Cell home) const { return m_looks.empty() ? int(index(home)) : m_looks[index(home)]; }
    // The part in `cell` looks as its own part there would: it is home, or
    // an equal-looking one stands in for it, and it stands upright.
    bool isHome(Cell cell) const
    {
        return turnOf(cell) == 0 && (homeOf(cell) == cell || lookOf(homeOf(cell)) == lookOf(cell));
    }
    // How far the part in `cell` is turned: quarter turns clockwise, 0 to 3.
    int turnOf(Cell cell) const { return m_turns.empty() ? 0 : m_turns[index(cell)]; }
    // Turns the part in `cell` by `quarters` more (clockwise; negative back).
    void turn(Cell cell, int quarters);
    // Every cell's turn, column by column; empty while every part is upright.
    const std::vector<int> &turns() const { return m_turns; }
    // For a board read back: one turn (0 to 3) per cell; false, changing
    // nothing, for any other list.
    bool setTurns(std::vector<int> turns);
    // Every cell looks as it should: the picture is whole.
    bool isSolved() const;
    // Gives the parts their looks (one per cell, column by column). Empty,
    // or a list of another length, gives every part a look of its own.
    void setLooks(Looks looks);
    const Looks &looks() const { return m_looks; }
    // The parts standing in the two cells change places, each keeping its turn.
    void swap(Cell a, Cell b);

    // The cells in the order their parts were dealt: the order in which the
    // board's tiles and frames are stacked, so where two frames share a
    // pixel the later one is drawn over the earlier.
    const std::vector<Cell> &stackingOrder() const { return m_stacking; }

    bool operator==(const Board &) const = default;

    // For a board read back from a saved form: the homes in column-major
    // order and the stacking order. Returns an empty board unless both are a
    // permutation of the cells of columns x rows (1..MaxBoardCount each).
    static Board fromParts(int columns, int rows, std::vector<Cell> homes, std::vector<Cell> stacking);
    // Homes in column-major order (column 0 row 0, column 0 row 1, ...).
    const std::vector<Cell> &homes() const { return m_homes; }

private:
    std::size_t index(Cell cell) const { return std::size_t(cell.column * m_rows + cell.row); }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<Cell> m_homes;
    std::vector<Cell> m_stacking;
    Looks m_looks;
    std::vector<int> m_turns; // empty: every part upright
};
