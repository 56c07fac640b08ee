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
// over the column length.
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

struct Result {
    std::vector<double> solveMs, dealMs, moves, distances, bound, ratio;
    int failed = 0;
};

template <typename Deal, typename Solve, typename Play, typename Bound>
Result run(int columns, int rows, int deals, Deal deal, Solve solve, Play play, Bound bound)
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
}
} // namespace

int main(int argc, char **argv)
{
    int deals = 1000;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--deals") == 0)
            deals = std::max(1, std::atoi(argv[k + 1]));

    const int sizes[][2] = {{10, 10}, {3, 3}, {4, 4}, {5, 5}, {7, 4}, {2, 10}, {10, 2}, {9, 9}};
    std::printf("%d seeded deals per size (seeds 1..%d), times in ms\n", deals, deals);
    std::printf("kind  size    | solve: median p99     max     | deal:   | moves:  median mean  | bound: "
                "sum  better | moves/better, moves/sum | unsolved\n");
    for (const auto &size : sizes) {
        const Result slideResult = run(
            size[0], size[1], deals, dealSlide, solveSlide,
            [](Board board, const std::vector<Cell> &slides) {
                for (Cell cell : slides)
                    board = slid(board, cell);
                return board;
            },
            slideBounds);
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
            shiftBounds);
        print("shift", size[0], size[1], shiftResult);
    }
    return 0;
}
