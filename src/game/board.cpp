// The board and its shuffle.
#include "game/board.h"

#include <algorithm>

Board::Board(int columns, int rows)
    : m_columns(columns)
    , m_rows(rows)
{
    m_homes.reserve(std::size_t(columns * rows));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            m_homes.push_back(Cell {c, r});
    m_stacking = m_homes;
}

namespace {
// Draws the cell for the part of `home` under the rule above.
Cell drawCell(Cell home, int columns, int rows, const std::vector<bool> &taken, const RandomSource &random)
{
    const auto isTaken = [&](Cell cell) { return taken[std::size_t(cell.column * rows + cell.row)]; };
    for (int draws = 1; draws <= StopDrawingAfter; ++draws) {
        Cell cell;
        cell.column = random(columns);
        cell.row = random(rows);
        if (isTaken(cell))
            continue;
        if (cell != home || draws > AnyFreeCellAfterDraws)
            return cell;
    }
    // Only a generator that keeps missing gets here; take the first free
    // cell rather than doubling up a part.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            if (!isTaken(Cell {c, r}))
                return Cell {c, r};
    return home;
}
} // namespace

Board Board::shuffled(int columns, int rows, const RandomSource &random)
{
    Board board(columns, rows);
    board.m_stacking.clear();
    std::vector<bool> taken(std::size_t(columns * rows), false);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const Cell home {c, r};
            const Cell cell = drawCell(home, columns, rows, taken, random);
            taken[board.index(cell)] = true;
            board.m_homes[board.index(cell)] = home;
            board.m_stacking.push_back(cell);
        }
    }
    return board;
}

bool Board::isSolved() const
{
    for (int c = 0; c < m_columns; ++c)
        for (int r = 0; r < m_rows; ++r)
            if (!isHome(Cell {c, r}))
                return false;
    return true;
}

void Board::swap(Cell a, Cell b)
{
    std::swap(m_homes[index(a)], m_homes[index(b)]);
}

Board Board::fromParts(int columns, int rows, std::vector<Cell> homes, std::vector<Cell> stacking)
{
    if (columns < 1 || columns > MaxBoardCount || rows < 1 || rows > MaxBoardCount)
        return Board();
    const Board solved(columns, rows);
    const auto isPermutation = [&](std::vector<Cell> cells) {
        if (cells.size() != solved.m_homes.size())
            return false;
        std::sort(cells.begin(), cells.end());
        return cells == solved.m_homes; // column-major is sorted order
    };
    if (!isPermutation(homes) || !isPermutation(stacking))
        return Board();
    Board board;
    board.m_columns = columns;
    board.m_rows = rows;
    board.m_homes = std::move(homes);
    board.m_stacking = std::move(stacking);
    return board;
}
