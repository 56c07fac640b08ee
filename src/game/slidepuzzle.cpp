// Slide's rules and its solver.
//
// The solver is constructive rather than a search for the shortest answer,
// so a 10 x 10 board takes milliseconds: it fills the unsolved rectangle's
// longer side line by line (each part brought home by the shortest slides
// that leave the finished cells alone, the line's last two parts by the
// usual turn round the corner), until a 2 x 2 square is left, whose few
// arrangements it searches through.
#include "game/slidepuzzle.h"

#include "game/permutation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace {

Cell gapHome(const Board &board)
{
    return Cell {board.columns() - 1, board.rows() - 1};
}

// The board as tiles numbered by the cell each must reach, with the cells
// already finished locked. Every move slides a tile into the gap.
class SlideSolver {
public:
    SlideSolver(int columns, int rows, const std::vector<int> &targets)
        : m_columns(columns)
        , m_rows(rows)
        , m_count(columns * rows)
        , m_at(targets)
        , m_where(std::size_t(m_count))
        , m_locked(std::size_t(m_count), false)
    {
        for (int cell = 0; cell < m_count; ++cell)
            m_where[std::size_t(m_at[std::size_t(cell)])] = cell;
        m_gap = m_where[std::size_t(m_count - 1)];
    }

    bool solve()
    {
        int left = 0;
        int top = 0;
        while (m_columns - left > 2 || m_rows - top > 2) {
            const int width = m_columns - left;
            const int height = m_rows - top;
            std::vector<int> line;
            if (height > 2 && (height >= width || width == 2)) {
                for (int column = left; column < m_columns; ++column)
                    line.push_back(column * m_rows + top);
                if (!solveLine(line, 1))
                    return false;
                ++top;
            } else {
                for (int row = top; row < m_rows; ++row)
                    line.push_back(left * m_rows + row);
                if (!solveLine(line, m_rows))
                    return false;
                ++left;
            }
        }
        const int corner = (m_columns - 2) * m_rows + m_rows - 2;
        const std::vector<int> square {corner, corner + 1, corner + m_rows, corner + m_rows + 1};
        std::vector<std::pair<int, int>> goals;
        for (int cell : square)
            goals.emplace_back(cell, cell);
        return solveWindow(square, goals);
    }

    std::vector<Cell> moves() const
    {
        std::vector<Cell> cells;
        cells.reserve(m_moves.size());
        for (int cell : m_moves)
            cells.push_back(cellAt(cell, m_rows));
        return cells;
    }

private:
    int neighbours(int cell, int out[4]) const
    {
        int count = 0;
        const int column = cell / m_rows;
        const int row = cell % m_rows;
        if (column > 0)
            out[count++] = cell - m_rows;
        if (column < m_columns - 1)
            out[count++] = cell + m_rows;
        if (row > 0)
            out[count++] = cell - 1;
        if (row < m_rows - 1)
            out[count++] = cell + 1;
        return count;
    }

    // The tile in `cell`, beside the gap, slides into it.
    void slide(int cell)
    {
        const int tile = m_at[std::size_t(cell)];
        m_at[std::size_t(m_gap)] = tile;
        m_where[std::size_t(tile)] = m_gap;
        m_at[std::size_t(cell)] = m_count - 1;
        m_where[std::size_t(m_count - 1)] = cell;
        // A tile sliding straight back undoes the last slide.
        if (!m_gapsBefore.empty() && m_gapsBefore.back() == cell) {
            m_gapsBefore.pop_back();
            m_moves.pop_back();
        } else {
            m_gapsBefore.push_back(m_gap);
            m_moves.push_back(cell);
        }
        m_gap = cell;
    }

    // The gap walks to `target` through unlocked cells, by a shortest way.
    bool moveGap(int target)
    {
        if (m_gap == target)
            return true;
        std::vector<int> previous(std::size_t(m_count), -1);
        std::vector<int> queue {m_gap};
        previous[std::size_t(m_gap)] = m_gap;
        int next[4];
        for (std::size_t head = 0; head < queue.size() && previous[std::size_t(target)] < 0; ++head) {
            const int cell = queue[head];
            for (int i = 0, n = neighbours(cell, next); i < n; ++i) {
                const int to = next[i];
                if (m_locked[std::size_t(to)] || previous[std::size_t(to)] >= 0)
                    continue;
                previous[std::size_t(to)] = cell;
                queue.push_back(to);
            }
        }
        if (previous[std::size_t(target)] < 0)
            return false;
        std::vector<int> path;
        for (int cell = target; cell != m_gap; cell = previous[std::size_t(cell)])
            path.push_back(cell);
        std::for_each(path.rbegin(), path.rend(), [this](int cell) { slide(cell); });
        return true;
    }

    // Brings `tile` to `target` by the fewest slides through unlocked cells:
    // a search over where the tile and the gap stand together.
    bool moveTile(int tile, int target)
    {
        const int start = m_where[std::size_t(tile)] * m_count + m_gap;
        if (start / m_count == target)
            return true;
        std::vector<int> previous(std::size_t(m_count * m_count), -1);
        std::vector<int> queue {start};
        previous[std::size_t(start)] = start;
        int found = -1;
        int next[4];
        for (std::size_t head = 0; head < queue.size() && found < 0; ++head) {
            const int state = queue[head];
            const int tileCell = state / m_count;
            const int gapCell = state % m_count;
            for (int i = 0, n = neighbours(gapCell, next); i < n; ++i) {
                const int to = next[i];
                if (m_locked[std::size_t(to)])
                    continue;
                // The gap steps to `to`; onto the tile's cell it moves the tile.
                const int movedTile = to == tileCell ? gapCell : tileCell;
                const int reached = movedTile * m_count + to;
                if (previous[std::size_t(reached)] >= 0)
                    continue;
                previous[std::size_t(reached)] = state;
                if (movedTile == target) {
                    found = reached;
                    break;
                }
                queue.push_back(reached);
            }
        }
        if (found < 0)
            return false;
        std::vector<int> path;
        for (int state = found; state != start; state = previous[std::size_t(state)])
            path.push_back(state % m_count);
        std::for_each(path.rbegin(), path.rend(), [this](int cell) { slide(cell); });
        return true;
    }

    // Brings every tile of `goals` (tile, cell) into its cell by sliding
    // within `window` alone, by a search over the window's arrangements.
    bool solveWindow(const std::vector<int> &window, const std::vector<std::pair<int, int>> &goals)
    {
        const int size = int(window.size());
        const auto inWindow = [&](int cell) { return std::find(window.begin(), window.end(), cell) != window.end(); };
        if (!inWindow(m_gap)) {
            // Walk the gap in, round the tiles the window is to settle.
            for (const auto &goal : goals)
                m_locked[std::size_t(m_where[std::size_t(goal.first)])] = true;
            bool entered = false;
            for (int cell : window)
                if (!m_locked[std::size_t(cell)] && (entered = moveGap(cell)))
                    break;
            for (const auto &goal : goals)
                m_locked[std::size_t(m_where[std::size_t(goal.first)])] = false;
            if (!entered)
                return false;
        }
        for (const auto &goal : goals)
            if (!inWindow(m_where[std::size_t(goal.first)]))
                return false;
        const auto key = [&](const std::vector<int> &contents) {
            std::uint64_t value = 0;
            for (int tile : contents)
                value = value << 7 | std::uint64_t(tile);
            return value;
        };
        const auto isGoal = [&](const std::vector<int> &contents) {
            for (const auto &goal : goals) {
                const auto at = std::find(window.begin(), window.end(), goal.second) - window.begin();
                if (contents[std::size_t(at)] != goal.first)
                    return false;
            }
            return true;
        };
        std::vector<int> contents;
        for (int cell : window)
            contents.push_back(m_at[std::size_t(cell)]);
        // Each arrangement remembers the one it came from and the window
        // position whose tile slid.
        std::unordered_map<std::uint64_t, std::pair<std::uint64_t, int>> previous;
        std::vector<std::vector<int>> queue {contents};
        previous.emplace(key(contents), std::make_pair(key(contents), -1));
        const int gapTile = m_count - 1;
        std::size_t found = isGoal(contents) ? 0 : std::size_t(-1);
        for (std::size_t head = 0; head < queue.size() && found == std::size_t(-1); ++head) {
            const std::vector<int> here = queue[head];
            const int gapAt = int(std::find(here.begin(), here.end(), gapTile) - here.begin());
            for (int i = 0; i < size; ++i) {
                const int distance = std::abs(window[std::size_t(i)] / m_rows - window[std::size_t(gapAt)] / m_rows)
                    + std::abs(window[std::size_t(i)] % m_rows - window[std::size_t(gapAt)] % m_rows);
                if (distance != 1)
                    continue;
                std::vector<int> there = here;
                std::swap(there[std::size_t(i)], there[std::size_t(gapAt)]);
                if (!previous.emplace(key(there), std::make_pair(key(here), i)).second)
                    continue;
                queue.push_back(there);
                if (isGoal(there)) {
                    found = queue.size() - 1;
                    break;
                }
            }
        }
        if (found == std::size_t(-1))
            return false;
        std::vector<int> path;
        for (std::uint64_t at = key(queue[found]);;) {
            const auto &step = previous.at(at);
            if (step.second < 0)
                break;
            path.push_back(window[std::size_t(step.second)]);
            at = step.first;
        }
        std::for_each(path.rbegin(), path.rend(), [this](int cell) { slide(cell); });
        return true;
    }

    // Fills `line` (its cells in order, each tile's target its own cell);
    // `across` steps from a cell of the line to the one beside it in the
    // unsolved part of the board.
    bool solveLine(const std::vector<int> &line, int across)
    {
        const std::size_t width = line.size();
        for (std::size_t i = 0; i + 2 < width; ++i) {
            if (!moveTile(line[i], line[i]))
                return false;
            m_locked[std::size_t(line[i])] = true;
        }
        // The last two go in together: the last part is parked in the
        // line's last cell, the one before it beside that, and both turn
        // in round the corner.
        const int first = line[width - 2];
        const int last = line[width - 1];
        const int beside = last + across;
        if (m_where[std::size_t(first)] != first || m_where[std::size_t(last)] != last) {
            if (!moveTile(first, last))
                return false;
            m_locked[std::size_t(last)] = true;
            // Parked in the first's cell, the last part is walled in with
            // the gap: then a search over the two lines' ends settles both.
            if (m_where[std::size_t(last)] != first && moveTile(last, beside)) {
                m_locked[std::size_t(beside)] = true;
                if (!moveGap(first))
                    return false;
                m_locked[std::size_t(last)] = false;
                m_locked[std::size_t(beside)] = false;
                slide(last);
                slide(beside);
            } else {
                m_locked[std::size_t(last)] = false;
                const std::vector<int> window {
                    first, last, first + across, beside, first + 2 * across, beside + across};
                if (!solveWindow(window, {{first, first}, {last, last}}))
                    return false;
            }
        }
        m_locked[std::size_t(first)] = true;
        m_locked[std::size_t(last)] = true;
        return true;
    }

    int m_columns;
    int m_rows;
    int m_count;
    std::vector<int> m_at; // the tile in each cell
    std::vector<int> m_where; // the cell of each tile
    std::vector<bool> m_locked;
    int m_gap = 0;
    std::vector<int> m_moves;
    std::vector<int> m_gapsBefore; // where the gap stood before each move
};

} // namespace

Cell slideGap(const Board &board)
{
    const Cell home = gapHome(board);
    for (int column = 0; column < board.columns(); ++column)
        for (int row = 0; row < board.rows(); ++row)
            if (board.homeOf(Cell {column, row}) == home)
                return Cell {column, row};
    return Cell {-1, -1};
}

Board dealSlide(int columns, int rows, const RandomSource &random)
{
    Board board = Board::shuffled(columns, rows, random);
    moveOffHomes(board, random);
    // An exchange of two tiles away from the gap turns an unsolvable deal
    // into a solvable one.
    if (!isSlideSolvable(board))
        flipParity(board, random, slideGap(board));
    return board;
}

bool isSlideSolvable(const Board &board)
{
    if (board.isEmpty())
        return false;
    const Cell gap = slideGap(board);
    const Cell home = gapHome(board);
    const int distance = std::abs(gap.column - home.column) + std::abs(gap.row - home.row);
    return isOddPermutation(homeIndices(board)) == (distance % 2 == 1);
}

std::vector<Cell> solveSlide(const Board &board)
{
    if (board.isEmpty() || board.isSolved())
        return {};
    std::vector<int> targets = homeIndices(board);
    if (!isSlideSolvable(board)) {
        targets = targetsWithLookalikesExchanged(board, gapHome(board));
        if (targets.empty())
            return {};
    }
    SlideSolver solver(board.columns(), board.rows(), targets);
    if (!solver.solve())
        return {};
    return solver.moves();
}

Board slid(const Board &board, Cell cell)
{
    const Cell gap = slideGap(board);
    if (!board.contains(cell) || std::abs(cell.column - gap.column) + std::abs(cell.row - gap.row) != 1)
        return board;
    Board after = board;
    after.swap(cell, gap);
    return after;
}
