// Shift's rules and its solver.
//
// The solver is constructive, so a 10 x 10 board takes well under a
// millisecond. It fills the board row by row from the top. The first row
// takes its parts by turning the unfinished columns freely. Every later row
// takes each part by a bent turn: its column is turned down until the cell
// to fill meets the part's row, that row turns the part in, and the column
// turns back, which leaves every finished cell as it was. The last row is
// turned round as a whole and then put in order by three-cycles, each a
// pair of commutators of its column and the last row, which borrow one
// finished cell of the row above and give it back. The same runs on the
// board turned on its side, and the shorter answer wins.
#include "game/shiftpuzzle.h"

#include "game/permutation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace {

// The shortest way round a line of `length` cells: -length/2 .. length/2.
int shortest(int amount, int length)
{
    amount %= length;
    if (amount < 0)
        amount += length;
    return amount * 2 > length ? amount - length : amount;
}

int cyclicDistance(int from, int to, int length)
{
    return std::abs(shortest(to - from, length));
}

// The board in rows and columns of its own (the real ones, or those of the
// board turned on its side), its tiles numbered by the cell each must reach.
class ShiftSolver {
public:
    ShiftSolver(int columns, int rows, std::vector<int> targets, bool transposed)
        : m_columns(columns)
        , m_rows(rows)
        , m_at(std::move(targets))
        , m_where(m_at.size())
        , m_transposed(transposed)
    {
        for (std::size_t cell = 0; cell < m_at.size(); ++cell)
            m_where[std::size_t(m_at[cell])] = int(cell);
    }

    bool solve()
    {
        for (int column = 0; column < m_columns; ++column)
            placeInFirstRow(column);
        for (int row = 1; row < m_rows - 1; ++row)
            for (int column = 0; column < m_columns; ++column)
                placeInRow(column, row);
        return solveLastRow();
    }

    const std::vector<LineShift> &moves() const { return m_moves; }

private:
    int index(int column, int row) const { return column * m_rows + row; }
    int columnOf(int cell) const { return cell / m_rows; }
    int rowOf(int cell) const { return cell % m_rows; }

    void turn(LineShift::Line line, int lineIndex, int direction)
    {
        std::vector<int> cells;
        if (line == LineShift::Line::Row) {
            for (int column = 0; column < m_columns; ++column)
                cells.push_back(index(column, lineIndex));
        } else {
            for (int row = 0; row < m_rows; ++row)
                cells.push_back(index(lineIndex, row));
        }
        const int length = int(cells.size());
        std::vector<int> tiles;
        for (int cell : cells)
            tiles.push_back(m_at[std::size_t(cell)]);
        for (int i = 0; i < length; ++i) {
            const int to = cells[std::size_t(((i + direction) % length + length) % length)];
            m_at[std::size_t(to)] = tiles[std::size_t(i)];
            m_where[std::size_t(tiles[std::size_t(i)])] = to;
        }
        LineShift shift {line, lineIndex, direction};
        if (m_transposed)
            shift.line = line == LineShift::Line::Row ? LineShift::Line::Column : LineShift::Line::Row;
        m_moves.push_back(shift);
    }

    void turnRow(int row, int amount)
    {
        const int steps = shortest(amount, m_columns);
        for (int i = 0; i < std::abs(steps); ++i)
            turn(LineShift::Line::Row, row, steps > 0 ? 1 : -1);
    }

    void turnColumn(int column, int amount)
    {
        const int steps = shortest(amount, m_rows);
        for (int i = 0; i < std::abs(steps); ++i)
            turn(LineShift::Line::Column, column, steps > 0 ? 1 : -1);
    }

    // Only the cells left of `column` in the first row are finished, so
    // any other column may turn.
    void placeInFirstRow(int column)
    {
        const int target = index(column, 0);
        int at = m_where[std::size_t(target)];
        if (at == target)
            return;
        if (rowOf(at) == 0) {
            turnColumn(columnOf(at), 1);
            at = m_where[std::size_t(target)];
        }
        turnRow(rowOf(at), column - columnOf(at));
        turnColumn(column, -rowOf(at));
    }

    // The rows above `row` and the cells left of `column` in it are finished.
    void placeInRow(int column, int row)
    {
        const int target = index(column, row);
        int at = m_where[std::size_t(target)];
        if (at == target)
            return;
        if (rowOf(at) == row) {
            // Out to the row below by a bent turn of the part's own column,
            // to whichever side leaves it nearer its column.
            const int from = columnOf(at);
            const auto cost = [&](int side) {
                const int landing = (from + side + m_columns) % m_columns;
                return landing == column ? 2 : cyclicDistance(landing, column, m_columns);
            };
            const int side = cost(1) <= cost(-1) ? 1 : -1;
            turnColumn(from, 1);
            turnRow(row + 1, side);
            turnColumn(from, -1);
            at = m_where[std::size_t(target)];
        }
        if (columnOf(at) == column) {
            // Its own column's turn would carry it along: step it aside.
            turnRow(rowOf(at), 1);
            at = m_where[std::size_t(target)];
        }
        const int down = rowOf(at) - row;
        turnColumn(column, down);
        turnRow(rowOf(at), column - columnOf(at));
        turnColumn(column, -down);
    }

    // The parts of the last row, the rest finished: for each cell of it,
    // the column its part belongs in.
    std::vector<int> lastRowTargets() const
    {
        std::vector<int> targets;
        for (int column = 0; column < m_columns; ++column)
            targets.push_back(columnOf(m_at[std::size_t(index(column, m_rows - 1))]));
        return targets;
    }

    // The three-cycles that put `targets` in order, each as the columns
    // (a, b, c): the part in a goes to b, b's to c, c's to a. Nothing when
    // they are an odd permutation.
    static std::optional<std::vector<std::array<int, 3>>> threeCycles(std::vector<int> targets)
    {
        if (isOddPermutation(targets))
            return std::nullopt;
        std::vector<std::array<int, 3>> cycles;
        const int length = int(targets.size());
        for (;;) {
            int a = 0;
            while (a < length && targets[std::size_t(a)] == a)
                ++a;
            if (a == length)
                return cycles;
            const int b = targets[std::size_t(a)];
            int c = targets[std::size_t(b)];
            if (c == a) {
                // A swap: the third part comes from another cycle, which an
                // even permutation always has.
                c = 0;
                while (c == a || c == b || targets[std::size_t(c)] == c)
                    ++c;
            }
            const int partA = targets[std::size_t(a)];
            const int partB = targets[std::size_t(b)];
            const int partC = targets[std::size_t(c)];
            targets[std::size_t(b)] = partA;
            targets[std::size_t(c)] = partB;
            targets[std::size_t(a)] = partC;
            cycles.push_back({a, b, c});
        }
    }

    int cycleCost(const std::array<int, 3> &cycle) const
    {
        return 4 + cyclicDistance(cycle[0], cycle[1], m_columns) + cyclicDistance(cycle[1], cycle[2], m_columns)
            + cyclicDistance(cycle[2], cycle[0], m_columns);
    }

    bool solveLastRow()
    {
        const int last = m_rows - 1;
        const std::vector<int> targets = lastRowTargets();
        // The whole row turned first, by whichever amount leaves the
        // cheapest cycles after it.
        int bestTurn = 0;
        int bestCost = -1;
        std::vector<std::array<int, 3>> bestCycles;
        for (int amount = 0; amount < m_columns; ++amount) {
            std::vector<int> turned(targets.size());
            for (int column = 0; column < m_columns; ++column)
                turned[std::size_t((column + amount) % m_columns)] = targets[std::size_t(column)];
            const auto cycles = threeCycles(turned);
            if (!cycles)
                continue;
            int cost = std::abs(shortest(amount, m_columns));
            for (const auto &cycle : *cycles)
                cost += cycleCost(cycle);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestTurn = amount;
                bestCycles = *cycles;
            }
        }
        if (bestCost < 0)
            return false;
        turnRow(last, bestTurn);
        for (const auto &[a, b, c] : bestCycles) {
            // Column a turned down brings the cell above a into the last
            // row; with the row's turns between, the commutators move a's
            // part to b and then c's to a, and b's ends in c.
            turnColumn(a, 1);
            turnRow(last, a - b);
            turnColumn(a, -1);
            turnRow(last, b - c);
            turnColumn(a, 1);
            turnRow(last, c - a);
            turnColumn(a, -1);
        }
        return true;
    }

    int m_columns;
    int m_rows;
    std::vector<int> m_at; // the tile in each cell
    std::vector<int> m_where; // the cell of each tile
    bool m_transposed;
    std::vector<LineShift> m_moves;
};

} // namespace

Board shifted(const Board &board, LineShift shift)
{
    const bool row = shift.line == LineShift::Line::Row;
    const int length = row ? board.columns() : board.rows();
    const int lines = row ? board.rows() : board.columns();
    if (shift.index < 0 || shift.index >= lines || (shift.direction != 1 && shift.direction != -1))
        return board;
    const auto cell = [&](int along) { return row ? Cell {along, shift.index} : Cell {shift.index, along}; };
    Board after = board;
    // Exchanges along the line carry one end's part round to the other.
    if (shift.direction > 0) {
        for (int along = length - 1; along > 0; --along)
            after.swap(cell(along), cell(along - 1));
    } else {
        for (int along = 0; along < length - 1; ++along)
            after.swap(cell(along), cell(along + 1));
    }
    return after;
}

Board dealShift(int columns, int rows, const RandomSource &random)
{
    Board board = Board::shuffled(columns, rows, random);
    moveOffHomes(board, random);
    if (!isShiftSolvable(board))
        flipParity(board, random, Cell {-1, -1});
    return board;
}

bool isShiftSolvable(const Board &board)
{
    if (board.isEmpty())
        return false;
    if (board.columns() % 2 == 0 || board.rows() % 2 == 0)
        return true;
    return !isOddPermutation(homeIndices(board));
}

std::vector<LineShift> solveShift(const Board &board)
{
    if (board.isEmpty() || board.isSolved())
        return {};
    std::vector<int> targets = homeIndices(board);
    if (!isShiftSolvable(board)) {
        targets = targetsWithLookalikesExchanged(board, Cell {-1, -1});
        if (targets.empty())
            return {};
    }
    const int columns = board.columns();
    const int rows = board.rows();
    std::optional<std::vector<LineShift>> best;
    ShiftSolver upright(columns, rows, targets, false);
    if (upright.solve())
        best = upright.moves();
    // On its side: the cell (column, row) becomes (row, column).
    std::vector<int> turned(targets.size());
    for (int cell = 0; cell < int(targets.size()); ++cell) {
        const int target = targets[std::size_t(cell)];
        turned[std::size_t((cell % rows) * columns + cell / rows)] = (target % rows) * columns + target / rows;
    }
    ShiftSolver sideways(rows, columns, turned, true);
    if (sideways.solve() && (!best || sideways.moves().size() < best->size()))
        best = sideways.moves();
    return best.value_or(std::vector<LineShift> {});
}
