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
        for (int row = 0; row < m_rows - 1; ++row)
            fillRow(row);
        return solveLastRow();
    }

    const std::vector<LineShift> &moves() const { return m_moves; }

private:
    int index(int column, int row) const { return column * m_rows + row; }
    int columnOf(int cell) const { return cell / m_rows; }
    int rowOf(int cell) const { return cell % m_rows; }

    void turn(LineShift::Line line, int lineIndex, int direction)
    {
        const bool row = line == LineShift::Line::Row;
        const int length = row ? m_columns : m_rows;
        const int step = row ? m_rows : 1; // from one cell of the line to the next
        const int first = row ? lineIndex : index(lineIndex, 0);
        const auto cell = [&](int along) { return std::size_t(first + along * step); };
        // Round by one cell in place: the part leaving one end enters at the other.
        if (direction > 0) {
            const int end = m_at[cell(length - 1)];
            for (int along = length - 1; along > 0; --along)
                m_at[cell(along)] = m_at[cell(along - 1)];
            m_at[cell(0)] = end;
        } else {
            const int end = m_at[cell(0)];
            for (int along = 0; along < length - 1; ++along)
                m_at[cell(along)] = m_at[cell(along + 1)];
            m_at[cell(length - 1)] = end;
        }
        for (int along = 0; along < length; ++along)
            m_where[std::size_t(m_at[cell(along)])] = int(cell(along));
        LineShift shift {line, lineIndex, direction};
        if (m_transposed)
            shift.line = line == LineShift::Line::Row ? LineShift::Line::Column : LineShift::Line::Row;
        // A turn straight back undoes the last one.
        if (!m_moves.empty() && m_moves.back().line == shift.line && m_moves.back().index == shift.index
            && m_moves.back().direction == -direction) {
            if (m_trying && m_moves.size() == m_kept) {
                m_undone.push_back(m_moves.back());
                --m_kept;
            }
            m_moves.pop_back();
        } else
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

    // While trying, the turns from here on can be taken back, and so can
    // those they undid.
    void startTrying()
    {
        m_trying = true;
        m_kept = m_moves.size();
        m_undone.clear();
    }
    void stopTrying()
    {
        m_moves.resize(m_kept);
        m_moves.insert(m_moves.end(), m_undone.rbegin(), m_undone.rend());
        m_trying = false;
    }

    void place(int column, int row)
    {
        if (row == 0)
            placeInFirstRow(column);
        else
            placeInRow(column, row);
    }

    // The cells of a row can be filled in any order, as a part's way in
    // leaves the row's other cells alone: the cheapest next, found by
    // trying each.
    void fillRow(int row)
    {
        std::vector<int> open;
        for (int column = 0; column < m_columns; ++column)
            open.push_back(column);
        while (!open.empty()) {
            std::size_t cheapest = 0;
            if (open.size() > 1) {
                const std::vector<int> at = m_at;
                const std::vector<int> where = m_where;
                std::size_t fewest = std::size_t(-1);
                for (std::size_t i = 0; i < open.size(); ++i) {
                    startTrying();
                    place(open[i], row);
                    // Turns that undid the last ones count too.
                    if (m_moves.size() < fewest) {
                        fewest = m_moves.size();
                        cheapest = i;
                    }
                    stopTrying();
                    m_at = at;
                    m_where = where;
                }
            }
            place(open[cheapest], row);
            open.erase(open.begin() + std::ptrdiff_t(cheapest));
        }
    }

    // Any column but those of the first row's finished cells may turn.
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

    // The rows above `row` and some cells of it are finished.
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
        int lastPivot = -1;
        for (auto cycle : bestCycles) {
            // The same cycle starts from any of its three columns; one
            // that turns the column the last one turned back saves both.
            for (int i = 0; i < 2 && cycle[0] != lastPivot; ++i)
                if (cycle[1] == lastPivot || cycle[2] == lastPivot)
                    std::rotate(cycle.begin(), cycle.begin() + 1, cycle.end());
            const auto [a, b, c] = cycle;
            lastPivot = a;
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
    bool m_trying = false;
    std::size_t m_kept = 0; // while trying: the moves to keep
    std::vector<LineShift> m_undone; // while trying: kept moves a trial undid, the last first
};

// Turns of different rows commute, and so do those of different columns:
// within a run of one kind, each line's turns add up to one amount, played
// the shorter way round.
std::vector<LineShift> merged(const std::vector<LineShift> &moves, int columns, int rows)
{
    std::vector<LineShift> result;
    std::size_t start = 0;
    while (start < moves.size()) {
        const LineShift::Line line = moves[start].line;
        std::size_t end = start;
        std::vector<int> order;
        std::vector<int> amounts(std::size_t(std::max(columns, rows)), 0);
        for (; end < moves.size() && moves[end].line == line; ++end) {
            const int index = moves[end].index;
            if (std::find(order.begin(), order.end(), index) == order.end())
                order.push_back(index);
            amounts[std::size_t(index)] += moves[end].direction;
        }
        const int length = line == LineShift::Line::Row ? columns : rows;
        for (int index : order) {
            const int steps = shortest(amounts[std::size_t(index)], length);
            for (int i = 0; i < std::abs(steps); ++i)
                result.push_back(LineShift {line, index, steps > 0 ? 1 : -1});
        }
        start = end;
    }
    return result;
}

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
    if (!best)
        return {};
    // Merging can bring two runs of a kind together: again until nothing changes.
    for (std::size_t before = best->size() + 1; best->size() < before;) {
        before = best->size();
        *best = merged(*best, columns, rows);
    }
    return *best;
}
