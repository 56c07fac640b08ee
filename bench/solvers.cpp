// The Slide and Shift solvers on seeded deals: how long a solve takes (the
// hint runs one on the window's thread, Game > Solve one more) and how many
// moves it plays against a lower bound for the same board. The floor is the
// deal of the same board, timed in the same run.
//
//   solvers [--deals N]
//
// Lower bounds: for Slide, the tiles' distances home plus two slides for
// every tile that must leave its home row or column to let another pass
// (linear conflicts), as well as the plain sum of distances; for Shift, a
// row's turn brings at most one row's worth of parts one column nearer home
// and a column's turn one column's worth one row nearer, so the turns are
// at least the columns' distance sum over the row length plus the rows'
// over the column length. On boards of at most nine cells the fewest moves
// are known exactly, from a search over every arrangement, and the solver's
// moves are set against those too.
#include "game/shiftpuzzle.h"
#include "game/slidepuzzle.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    return values[at];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum / double(values.size());
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest run of `values` that keeps increasing.
int longestIncreasing(const std::vector<int> &values)
{
    std::vector<int> tails;
    for (int value : values) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), value);
        if (at == tails.end())
            tails.push_back(value);
        else
            *at = value;
    }
    return int(tails.size());
}

struct Bounds {
    int distances = 0;
    int withConflicts = 0;
};

Bounds slideBounds(const Board &board)
{
    const int columns = board.columns();
    const int rows = board.rows();
    const Cell gapHome {columns - 1, rows - 1};
    Bounds bounds;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const Cell home = board.homeOf(Cell {column, row});
            if (home != gapHome)
                bounds.distances += std::abs(home.column - column) + std::abs(home.row - row);
        }
    }
    // In each line, the tiles that belong in it must keep their order but
    // for those that step out of it and back: two slides more each.
    int conflicts = 0;
    for (int row = 0; row < rows; ++row) {
        std::vector<int> order;
        for (int column = 0; column < columns; ++column) {
            const Cell home = board.homeOf(Cell {column, row});
            if (home != gapHome && home.row == row)
                order.push_back(home.column);
        }
        conflicts += int(order.size()) - longestIncreasing(order);
    }
    for (int column = 0; column < columns; ++column) {
        std::vector<int> order;
        for (int row = 0; row < rows; ++row) {
            const Cell home = board.homeOf(Cell {column, row});
            if (home != gapHome && home.column == column)
                order.push_back(home.row);
        }
        conflicts += int(order.size()) - longestIncreasing(order);
    }
    bounds.withConflicts = bounds.distances + 2 * conflicts;
    return bounds;
}

int lineDistance(int from, int to, int length)
{
    const int apart = std::abs(from - to);
    return std::min(apart, length - apart);
}

Bounds shiftBounds(const Board &board)
{
    const int columns = board.columns();
    const int rows = board.rows();
    int across = 0;
    int down = 0;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const Cell home = board.homeOf(Cell {column, row});
            across += lineDistance(home.column, column, columns);
            down += lineDistance(home.row, row, rows);
        }
    }
    Bounds bounds;
    const int longest = std::max(columns, rows);
    bounds.distances = (across + down + longest - 1) / longest;
    bounds.withConflicts = (across + columns - 1) / columns + (down + rows - 1) / rows;
    return bounds;
}

// Arrangements of up to nine cells, numbered 0..n!-1 (their Lehmer code).
int rankOf(const std::vector<int> &cells)
{
    int rank = 0;
    const int n = int(cells.size());
    for (int i = 0; i < n; ++i) {
        int smaller = 0;
        for (int j = i + 1; j < n; ++j)
            smaller += cells[std::size_t(j)] < cells[std::size_t(i)];
        rank = rank * (n - i) + smaller;
    }
    return rank;
}

std::vector<int> fromRank(int rank, int n)
{
    std::vector<int> digits(std::size_t(n), 0);
    for (int i = n - 1; i >= 0; --i) {
        digits[std::size_t(i)] = rank % (n - i);
        rank /= n - i;
    }
    std::vector<int> unused;
    for (int value = 0; value < n; ++value)
        unused.push_back(value);
    std::vector<int> cells;
    for (int digit : digits) {
        cells.push_back(unused[std::size_t(digit)]);
        unused.erase(unused.begin() + digit);
    }
    return cells;
}

// The fewest moves from every arrangement to solved, by a search outwards
// from the solved board (every move here has its inverse among the moves).
// -1 where no moves lead.
template <typename Moves> std::vector<int> fewestMoves(int columns, int rows, Moves movesFrom)
{
    const int n = columns * rows;
    int count = 1;
    for (int k = 2; k <= n; ++k)
        count *= k;
    std::vector<int> distance(std::size_t(count), -1);
    std::vector<int> solved;
    for (int i = 0; i < n; ++i)
        solved.push_back(i);
    std::vector<int> queue {rankOf(solved)};
    distance[std::size_t(queue[0])] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::vector<int> cells = fromRank(queue[head], n);
        for (const std::vector<int> &next : movesFrom(cells)) {
            const int rank = rankOf(next);
            if (distance[std::size_t(rank)] < 0) {
                distance[std::size_t(rank)] = distance[std::size_t(queue[head])] + 1;
                queue.push_back(rank);
            }
        }
    }
    return distance;
}

std::vector<int> cellsOf(const Board &board)
{
    std::vector<int> cells;
    for (Cell home : board.homes())
        cells.push_back(home.column * board.rows() + home.row);
    return cells;
}

std::vector<int> slideOptimum(int columns, int rows)
{
    return fewestMoves(columns, rows, [columns, rows](const std::vector<int> &cells) {
        const int gapHome = columns * rows - 1;
        const int gap = int(std::find(cells.begin(), cells.end(), gapHome) - cells.begin());
        std::vector<std::vector<int>> next;
        const int column = gap / rows;
        const int row = gap % rows;
        const int beside[][2] = {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
        for (const auto &cell : beside) {
            if (cell[0] < 0 || cell[0] >= columns || cell[1] < 0 || cell[1] >= rows)
                continue;
            std::vector<int> moved = cells;
            std::swap(moved[std::size_t(gap)], moved[std::size_t(cell[0] * rows + cell[1])]);
            next.push_back(moved);
        }
        return next;
    });
}

std::vector<int> shiftOptimum(int columns, int rows)
{
    return fewestMoves(columns, rows, [columns, rows](const std::vector<int> &cells) {
        std::vector<std::vector<int>> next;
        for (int line = 0; line < columns + rows; ++line) {
            const bool isRow = line < rows;
            const int length = isRow ? columns : rows;
            for (int direction : {1, -1}) {
                std::vector<int> moved = cells;
                for (int along = 0; along < length; ++along) {
                    const int to = (along + direction + length) % length;
                    const int from = isRow ? along * rows + line : (line - rows) * rows + along;
                    const int into = isRow ? to * rows + line : (line - rows) * rows + to;
                    moved[std::size_t(into)] = cells[std::size_t(from)];
                }
                next.push_back(moved);
            }
        }
        return next;
    });
}

struct Result {
    std::vector<double> solveMs, dealMs, moves, distances, bound, ratio, optimum;
    int failed = 0;
};

template <typename Deal, typename Solve, typename Play, typename Bound>
Result run(
    int columns, int rows, int deals, Deal deal, Solve solve, Play play, Bound bound, const std::vector<int> &optimum)
{
    Result result;
    for (int seed = 1; seed <= deals; ++seed) {
        std::mt19937 generator {std::uint32_t(seed)};
        const RandomSource random
            = [&generator](int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator); };
        const Clock::time_point dealt = Clock::now();
        const Board board = deal(columns, rows, random);
        result.dealMs.push_back(millisecondsSince(dealt));
        const Clock::time_point started = Clock::now();
        const auto moves = solve(board);
        result.solveMs.push_back(millisecondsSince(started));
        if (!play(board, moves).isSolved())
            ++result.failed;
        const Bounds bounds = bound(board);
        result.moves.push_back(double(moves.size()));
        result.distances.push_back(double(bounds.distances));
        result.bound.push_back(double(bounds.withConflicts));
        result.ratio.push_back(double(moves.size()) / double(std::max(1, bounds.withConflicts)));
        if (!optimum.empty())
            result.optimum.push_back(double(optimum[std::size_t(rankOf(cellsOf(board)))]));
    }
    return result;
}

void print(const char *kind, int columns, int rows, const Result &result)
{
    std::printf("%-5s %2d x %-2d | %7.3f %7.3f %7.3f | %7.3f | %7.0f %7.1f | %6.1f %6.1f | %5.2f %5.2f | %d\n", kind,
        columns, rows, median(result.solveMs), percentile(result.solveMs, 0.99),
        *std::max_element(result.solveMs.begin(), result.solveMs.end()), median(result.dealMs), median(result.moves),
        mean(result.moves), mean(result.distances), mean(result.bound), mean(result.ratio),
        mean(result.moves) / mean(result.distances), result.failed);
    if (!result.optimum.empty())
        std::printf("      %2d x %-2d   fewest moves possible: mean %.2f (the solver's: %.2f, %.2f times as many)\n",
            columns, rows, mean(result.optimum), mean(result.moves), mean(result.moves) / mean(result.optimum));
}

const std::vector<int> &noOptimum()
{
    static const std::vector<int> none;
    return none;
}
} // namespace

int main(int argc, char **argv)
{
    int deals = 1000;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--deals") == 0)
            deals = std::max(1, std::atoi(argv[k + 1]));

    const int sizes[][2] = {{10, 10}, {2, 2}, {3, 2}, {2, 4}, {3, 3}, {4, 4}, {5, 5}, {7, 4}, {2, 10}, {10, 2}, {9, 9}};
    std::printf("%d seeded deals per size (seeds 1..%d), times in ms; bounds and moves are means but for the "
                "median moves; moves / better is the mean of each deal's ratio\n",
        deals, deals);
    std::printf("kind  size    | solve: median  p99     max | deal    | moves: median  mean | bound: plain "
                "better | moves / better, / plain | unsolved\n");
    for (const auto &size : sizes) {
        const Result slideResult = run(
            size[0], size[1], deals, dealSlide, solveSlide,
            [](Board board, const std::vector<Cell> &slides) {
                for (Cell cell : slides)
                    board = slid(board, cell);
                return board;
            },
            slideBounds, size[0] * size[1] <= 9 ? slideOptimum(size[0], size[1]) : noOptimum());
        print("slide", size[0], size[1], slideResult);
    }
    for (const auto &size : sizes) {
        const Result shiftResult = run(
            size[0], size[1], deals, dealShift, solveShift,
            [](Board board, const std::vector<LineShift> &shifts) {
                for (const LineShift &shift : shifts)
                    board = shifted(board, shift);
                return board;
            },
            shiftBounds, size[0] * size[1] <= 9 ? shiftOptimum(size[0], size[1]) : noOptimum());
        print("shift", size[0], size[1], shiftResult);
    }
    return 0;
}
