// Parity and the deal's last touches, shared by Slide and Shift.
#include "game/permutation.h"

#include <limits>

// Reads a board as a permutation, where each cell's index leads to the index of the home of the
// part in it, and takes parity from the cycles of that list. The functions that change a board do
// so in place by single exchanges, and each exchange flips the parity. A deal therefore has to
// test parity after moveOffHomes, and only then call flipParity. The lookalike exchange leaves the
// board alone and alters just the list handed to a solver.
std::vector<int> homeIndices(const Board &board)
{
    std::vector<int> targets;
    targets.reserve(board.homes().size());
    for (Cell home : board.homes())
        targets.push_back(cellIndex(home, board.rows()));
    return targets;
}

bool isOddPermutation(const std::vector<int> &targets)
{
    std::vector<bool> seen(targets.size(), false);
    std::size_t transpositions = 0;
    for (std::size_t start = 0; start < targets.size(); ++start) {
        if (seen[start])
            continue;
        std::size_t length = 0;
        // Follows one cycle until it closes; a cycle of n cells takes n - 1 exchanges. For {1, 2,
        // 0, 3} that gives 2 + 0, so even. An entry repeated or out of range would break the walk.
        for (std::size_t i = start; !seen[i]; i = std::size_t(targets[i])) {
            seen[i] = true;
            ++length;
        }
        transpositions += length - 1;
    }
    return transpositions % 2 == 1;
}

void moveOffHomes(Board &board, const RandomSource &random)
{
    const int rows = board.rows();
    const int count = board.columns() * rows;
    std::vector<Cell> partners;
    for (int i = 0; i < count; ++i) {
        const Cell cell = cellAt(i, rows);
        // One pass is enough, since no exchange brings a part home.
        if (board.homeOf(cell) != cell)
            continue;
        // After the exchange `cell` holds the partner's part and the
        // partner holds `cell`'s own: both off home unless the partner's
        // part belongs in `cell`, which it cannot, as that part is here.
        partners.clear();
        for (int j = 0; j < count; ++j)
            if (j != i)
                partners.push_back(cellAt(j, rows));
        if (!partners.empty())
            board.swap(cell, partners[std::size_t(random(int(partners.size())))]);
    }
}

bool flipParity(Board &board, const RandomSource &random, Cell fixed)
{
    const int rows = board.rows();
    const int count = board.columns() * rows;
    const auto homesAfter = [&](Cell a, Cell b) { return int(board.homeOf(b) == a) + int(board.homeOf(a) == b); };
    std::vector<std::pair<Cell, Cell>> clean;
    std::pair<Cell, Cell> best;
    int fewest = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        const Cell a = cellAt(i, rows);
        // A `fixed` of (-1, -1) matches no cell and leaves them all free.
        if (a == fixed)
            continue;
        for (int j = i + 1; j < count; ++j) {
            const Cell b = cellAt(j, rows);
            if (b == fixed)
                continue;
            // Homes the exchange makes, less the ones it ends.
            const int homes = homesAfter(a, b) - int(board.homeOf(a) == a) - int(board.homeOf(b) == b);
            if (homesAfter(a, b) == 0)
                clean.emplace_back(a, b);
            // Can go down to -2, when both parts are home now and neither is after.
            if (homes < fewest) {
                fewest = homes;
                best = {a, b};
            }
        }
    }
    if (fewest == std::numeric_limits<int>::max())
        return false;
    if (!clean.empty())
        best = clean[std::size_t(random(int(clean.size())))];
    board.swap(best.first, best.second);
    return true;
}

std::vector<int> targetsWithLookalikesExchanged(const Board &board, Cell fixed)
{
    std::vector<int> targets = homeIndices(board);
    if (board.looks().empty())
        return {};
    const int rows = board.rows();
    const int count = board.columns() * rows;
    // Negative for (-1, -1), so it excludes nothing.
    const int fixedIndex = cellIndex(fixed, rows);
    for (int a = 0; a < count; ++a) {
        if (a == fixedIndex)
            continue;
        for (int b = a + 1; b < count; ++b) {
            if (b == fixedIndex || board.lookOf(cellAt(a, rows)) != board.lookOf(cellAt(b, rows)))
                continue;
            // The parts whose homes are a and b trade targets.
            for (int &target : targets) {
                // Matches values, not positions: with a = 0 and b = 1, {2, 0, 1} becomes {2, 1,
                // 0}.
                if (target == a)
                    target = b;
                else if (target == b)
                    target = a;
            }
            // Stops at the first pair, as a second exchange would restore the parity.
            return targets;
        }
    }
    return {};
}
