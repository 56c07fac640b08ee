// The board and its shuffle.
#include "game/board.h"

#include <algorithm>
#include <map>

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

Board Board::shuffled(int columns, int rows, const RandomSource &random, const Looks &looks)
{
    Board board = shuffled(columns, rows, random);
    board.setLooks(looks);
    if (board.m_looks.empty())
        return board;
    // A part that looks home in cell i, of look L, changes places with the
    // part of a cell j where neither j's own part nor the part standing
    // there looks like L: then neither cell looks home afterwards, and no
    // other cell changes. Such a j exists while L's parts that look home
    // outnumber twice L's count less the cells, so one pass leaves only the
    // fewest that must stay.
    std::vector<Cell> partners;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const Cell cell {c, r};
            if (!board.isHome(cell))
                continue;
            const int look = board.lookOf(cell);
            partners.clear();
            for (Cell other : board.m_stacking)
                if (board.lookOf(other) != look && board.lookOf(board.homeOf(other)) != look)
                    partners.push_back(other);
            if (!partners.empty())
                board.swap(cell, partners[std::size_t(random(int(partners.size())))]);
        }
    }
    return board;
}

int Board::fewestLookingHome(const Looks &looks)
{
    std::map<int, int> counts;
    int most = 0;
    for (int look : looks)
        most = std::max(most, ++counts[look]);
    return std::max(0, 2 * most - int(looks.size()));
}

bool Board::allLookAlike(const Looks &looks)
{
    return !looks.empty() && std::all_of(looks.begin(), looks.end(), [&](int look) { return look == looks.front(); });
}

void Board::setLooks(Looks looks)
{
    if (looks.size() == m_homes.size())
        m_looks = std::move(looks);
    else
        m_looks.clear();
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
    if (!m_turns.empty())
        std::swap(m_turns[index(a)], m_turns[index(b)]);
}

void Board::turn(Cell cell, int quarters)
{
    if (m_turns.empty())
        m_turns.assign(m_homes.size(), 0);
    int &turned = m_turns[index(cell)];
    turned = ((turned + quarters) % 4 + 4) % 4;
    // Every part upright again: the board as one that never turned.
    if (std::all_of(m_turns.begin(), m_turns.end(), [](int t) { return t == 0; }))
        m_turns.clear();
}

bool Board::setTurns(std::vector<int> turns)
{
    if (turns.size() != m_homes.size() || std::any_of(turns.begin(), turns.end(), [](int t) { return t < 0 || t > 3; }))
        return false;
    if (std::all_of(turns.begin(), turns.end(), [](int t) { return t == 0; }))
        turns.clear();
    m_turns = std::move(turns);
    return true;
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
