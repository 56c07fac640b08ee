// The rules of Swap, Slide and Shift behind KindRules.
#include "game/kindrules.h"

#include "game/shiftpuzzle.h"
#include "game/slidepuzzle.h"

#include <algorithm>
#include <cstdlib>

namespace {
// 1, 0 or -1: turns a distance of several cells into the direction of one step along it.
int sign(int n)
{
    return (n > 0) - (n < 0);
}

// Where the part whose home is `home` stands.
Cell cellHolding(const Board &board, Cell home)
{
    for (int column = 0; column < board.columns(); ++column)
        for (int row = 0; row < board.rows(); ++row)
            if (board.homeOf(Cell {column, row}) == home)
                return Cell {column, row};
    return home;
}

// A step means one of two things here: with two different cells it swaps their tiles, with the
// same cell twice it turns that tile by `quarters`. The methods below tell them apart by step.a ==
// step.b.
class SwapRules : public KindRules {
public:
    Board deal(int columns, int rows, const RandomSource &random, const Looks &looks) const override
    {
        return Board::shuffled(columns, rows, random, looks);
    }
    bool isValidStep(const Board &board, Step step) const override
    {
        if (!board.contains(step.a) || !board.contains(step.b))
            return false;
        // Zero or four quarters would leave the tile as it was, yet count as a step.
        if (step.a == step.b)
            return step.quarters >= 1 && step.quarters <= 3;
        return step.quarters == 0;
    }
    Board applied(const Board &board, Step step) const override
    {
        Board after = board;
        if (step.a == step.b)
            after.turn(step.a, step.quarters);
        else
            after.swap(step.a, step.b);
        return after;
    }
    Move moveOf(const Board &board, Step step) const override
    {
        if (step.a == step.b) {
            const int from = board.turnOf(step.a);
            // The end turn is left unreduced, so that the glide runs clockwise: two quarters from
            // 3 end at 5, not at 1, which would be shown as turning back.
            return Move {{Travel {step.a, step.a, std::nullopt, from, from + step.quarters}}};
        }
        const int turnA = board.turnOf(step.a), turnB = board.turnOf(step.b);
        return Move {
            {Travel {step.a, step.b, std::nullopt, turnA, turnA}, Travel {step.b, step.a, std::nullopt, turnB, turnB}}};
    }
    // A quarter is undone by three more, completing the circle. A swap would be undone by the same
    // two cells in either order; exchanging them makes moveOf() list the same tile first on the
    // way back, so the tile drawn on top stays on top.
    Step inverse(Step step) const override
    {
        if (step.a == step.b)
            return Step {step.a, step.a, 4 - step.quarters};
        return Step {step.b, step.a};
    }
    std::vector<Step> solution(const Board &board) const override
    {
        // Each cell in reading order gets its own part from wherever it stands.
        std::vector<Step> steps;
        Board played = board;
        for (int row = 0; row < board.rows(); ++row)
            for (int column = 0; column < board.columns(); ++column) {
                const Cell cell {column, row};
                if (played.isSolved())
                    return steps;
                if (played.isHome(cell))
                    continue;
                // A tile can fail isHome() for its turn alone, so the cell is judged apart from
                // the turn. A part that looks like the one belonging here is as good as it and
                // needs no swap.
                const bool looksHome
                    = played.homeOf(cell) == cell || played.lookOf(played.homeOf(cell)) == played.lookOf(cell);
                if (!looksHome) {
                    const Step step {cell, cellHolding(played, cell)};
                    steps.push_back(step);
                    played.swap(step.a, step.b);
                }
                // Then upright, in one step.
                if (const int turned = played.turnOf(cell); turned != 0) {
                    const Step upright {cell, cell, 4 - turned};
                    steps.push_back(upright);
                    played.turn(cell, upright.quarters);
                }
            }
        return steps;
    }
};

// A step here runs from the gap, step.a, to the cell clicked, step.b, which is where the gap ends
// up. The tiles between them move the opposite way, towards step.a.
class SlideRules : public KindRules {
public:
    Board deal(int columns, int rows, const RandomSource &random, const Looks &looks) const override
    {
        Board board = dealSlide(columns, rows, random);
        // The looks are set on the finished deal; they have no part in how the tiles are dealt.
        board.setLooks(looks);
        return board;
    }
    std::optional<Cell> emptyCell(const Board &board) const override { return slideGap(board); }
    std::optional<Step> clickStep(const Board &board, Cell cell) const override
    {
        // A click on the gap itself, off the board or outside the gap's row and column all make a
        // step that isValidStep() refuses.
        const Step step {slideGap(board), cell};
        return isValidStep(board, step) ? std::optional(step) : std::nullopt;
    }
    std::optional<Step> pushStep(const Board &board, Cell, int dx, int dy) const override
    {
        // The tile on the far side of the gap moves the way pushed.
        const Cell gap = slideGap(board);
        // With the gap at (2, 1), a push to the right (dx = 1) moves the tile at (1, 1). With the
        // gap at the edge pushed from, this cell lies off the board and clickStep() gives nothing.
        const Cell tile {gap.column - dx, gap.row - dy};
        return clickStep(board, tile);
    }
    bool isValidStep(const Board &board, Step step) const override
    {
        return board.contains(step.b) && step.a == slideGap(board) && step.a != step.b
            && (step.a.column == step.b.column || step.a.row == step.b.row);
    }
    // Needs a step that isValidStep() accepts: the walk ends only on meeting step.b, which one off
    // the gap's row and column might never do. With the gap at (0, 0) and a click on (2, 0), the
    // tile at (1, 0) goes to (0, 0), then the one at (2, 0) to (1, 0).
    Board applied(const Board &board, Step step) const override
    {
        // The gap walks to the cell clicked, each tile on the way one cell
        // towards where the gap was.
        Board after = board;
        const int dx = sign(step.b.column - step.a.column);
        const int dy = sign(step.b.row - step.a.row);
        for (Cell gap = step.a; gap != step.b;) {
            const Cell next {gap.column + dx, gap.row + dy};
            after.swap(gap, next);
            gap = next;
        }
        return after;
    }
    // Walks from the clicked tile to the gap, against the direction of applied(). For the gap at
    // (0, 0) and a click on (2, 0) the travels are (2, 0) to (1, 0) and (1, 0) to (0, 0); the gap
    // has no tile and so no travel.
    Move moveOf(const Board &, Step step) const override
    {
        Move move;
        const int dx = sign(step.a.column - step.b.column);
        const int dy = sign(step.a.row - step.b.row);
        for (Cell tile = step.b; tile != step.a; tile = Cell {tile.column + dx, tile.row + dy})
            move.travels.push_back(Travel {tile, Cell {tile.column + dx, tile.row + dy}, std::nullopt});
        return move;
    }
    // After the step the gap stands in step.b, so the way back starts there.
    Step inverse(Step step) const override { return Step {step.b, step.a}; }
    std::vector<Step> solution(const Board &board) const override
    {
        // The solver's single slides, those along one line in one direction
        // made one move, as a player makes them.
        std::vector<Step> steps;
        Cell gap = slideGap(board);
        for (Cell tile : solveSlide(board)) {
            const Step single {gap, tile};
            if (!steps.empty()) {
                Step &last = steps.back();
                // The direction must match, not just the line: a slide straight back along the
                // same row stays a step of its own. Gap (0, 0) with slides of (1, 0), (2, 0), (2,
                // 1) gives two steps, (0, 0) to (2, 0) and (2, 0) to (2, 1).
                const bool sameWay = sign(last.b.column - last.a.column) == sign(tile.column - gap.column)
                    && sign(last.b.row - last.a.row) == sign(tile.row - gap.row);
                if (sameWay && last.b == gap) {
                    last.b = tile;
                    gap = tile;
                    continue;
                }
            }
            steps.push_back(single);
            gap = tile;
        }
        return steps;
    }
    // Three twentieths of the chosen time: 1000 ms become 150, and 250 become 37. Multiplying
    // first matters, as 3 / 20 alone is 0 in whole numbers.
    int glideDuration(int chosenMs) const override { return std::max(1, chosenMs * 3 / 20); }
};

// Reads a valid Shift step back as a line and a direction. The distance is taken round the line's
// end: in a row of 5, from 4 to 0 is (0 - 4 + 5) % 5 = 1, forward, while 0 to 4 gives 4, backward.
// On a line of two both ways give 1 and count as forward; the resulting order is the same.
LineShift lineShiftOf(Step step, int columns, int rows)
{
    if (step.a.row == step.b.row) {
        const int forward = (step.b.column - step.a.column + columns) % columns;
        return LineShift {LineShift::Line::Row, step.a.row, forward == 1 ? 1 : -1};
    }
    const int forward = (step.b.row - step.a.row + rows) % rows;
    return LineShift {LineShift::Line::Column, step.a.column, forward == 1 ? 1 : -1};
}

// A step here names two cells that are neighbours on a line, its two ends counting as neighbours
// too. The pair stands for the whole line turning by one cell from step.a towards step.b.
class ShiftRules : public KindRules {
public:
    Board deal(int columns, int rows, const RandomSource &random, const Looks &looks) const override
    {
        Board board = dealShift(columns, rows, random);
        board.setLooks(looks);
        return board;
    }
    std::optional<Step> dragStep(const Board &board, Cell from, Cell to) const override
    {
        if (!board.contains(from) || !board.contains(to) || from == to)
            return std::nullopt;
        if (from.row == to.row)
            return lineStep(true, from.row, sign(to.column - from.column), board.columns(), board.rows());
        if (from.column == to.column)
            return lineStep(false, from.column, sign(to.row - from.row), board.columns(), board.rows());
        return std::nullopt;
    }
    std::optional<Step> pushStep(const Board &board, Cell focus, int dx, int dy) const override
    {
        if (!board.contains(focus))
            return std::nullopt;
        // A sideways push turns the row of the mark and takes precedence; otherwise its column
        // turns.
        if (dx != 0)
            return lineStep(true, focus.row, dx, board.columns(), board.rows());
        return lineStep(false, focus.column, dy, board.columns(), board.rows());
    }
    bool isValidStep(const Board &board, Step step) const override
    {
        if (!board.contains(step.a) || !board.contains(step.b) || step.a == step.b)
            return false;
        const int columns = board.columns(), rows = board.rows();
        if (step.a.row == step.b.row) {
            const int forward = (step.b.column - step.a.column + columns) % columns;
            // In a row of 6, from 0 to 5 gives 5 and is one cell backward round the end; from 1 to
            // 3 gives 2 and is refused.
            return forward == 1 || forward == columns - 1;
        }
        if (step.a.column == step.b.column) {
            const int forward = (step.b.row - step.a.row + rows) % rows;
            return forward == 1 || forward == rows - 1;
        }
        return false;
    }
    Board applied(const Board &board, Step step) const override
    {
        return shifted(board, lineShiftOf(step, board.columns(), board.rows()));
    }
    Move moveOf(const Board &board, Step step) const override
    {
        // Every tile of the line one cell on; the one that leaves an end is
        // seen going out there and coming in at the other.
        const LineShift shift = lineShiftOf(step, board.columns(), board.rows());
        const bool row = shift.line == LineShift::Line::Row;
        const int length = row ? board.columns() : board.rows();
        const auto at = [&](int i) { return row ? Cell {i, shift.index} : Cell {shift.index, i}; };
        Move move;
        for (int i = 0; i < length; ++i) {
            const int next = i + shift.direction;
            if (next >= 0 && next < length) {
                move.travels.push_back(Travel {at(i), at(next), std::nullopt});
                continue;
            }
            // The tile leaving the line needs two travels, so a line of 4 gives 5. Turning
            // forward, the tile at 3 goes out to 4 and also comes in from -1 to 0. No tile stands
            // at -1 on the board, so the second travel must name its part itself.
            const Cell part = board.homeOf(at(i));
            const int enter = next < 0 ? length : -1; // just beyond the other end
            move.travels.push_back(Travel {at(i), at(next), std::nullopt});
            move.travels.push_back(Travel {at(enter), at(next < 0 ? length - 1 : 0), part});
        }
        return move;
    }
    // Exchanging the cells reverses the direction round the end as well: 4 to 0 in a row of 5 is
    // forward, 0 to 4 backward.
    Step inverse(Step step) const override { return Step {step.b, step.a}; }
    std::vector<Step> solution(const Board &board) const override
    {
        std::vector<Step> steps;
        for (const LineShift &shift : solveShift(board))
            steps.push_back(lineStep(
                shift.line == LineShift::Line::Row, shift.index, shift.direction, board.columns(), board.rows()));
        return steps;
    }
    int glideDuration(int chosenMs) const override { return std::max(1, chosenMs * 3 / 20); }
};
} // namespace

// Writes a turn with the line's first two cells, 0 to 1 for forward and 1 to 0 for backward,
// wherever on the line the player dragged or pushed. Just the sign of `direction` is used. In a
// line of one cell, 1 % 1 is 0, so both cells are the same and isValidStep() refuses the step.
Step lineStep(bool row, int index, int direction, int columns, int rows)
{
    if (row)
        return direction > 0 ? Step {Cell {0, index}, Cell {1, index}}
                             : Step {Cell {1 % columns, index}, Cell {0, index}};
    return direction > 0 ? Step {Cell {index, 0}, Cell {index, 1}} : Step {Cell {index, 1 % rows}, Cell {index, 0}};
}

// The rules hold no data of their own, so one constant object of each kind serves every game.
// Being static, they outlive the call, and the reference may be kept.
const KindRules &kindRules(GameKind kind)
{
    static const SwapRules swap;
    static const SlideRules slide;
    static const ShiftRules shift;
    switch (kind) {
    case GameKind::Slide: return slide;
    case GameKind::Shift: return shift;
    case GameKind::Swap: break;
    }
    return swap;
}
