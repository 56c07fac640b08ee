// Focus moves over the board: arrow keys and jumps between tiles.
#include "game/boardfocus.h"

#include <algorithm>

Cell moveFocus(Cell from, FocusStep step, const BoardGeometry &geometry)
{
    Cell to = from;
    switch (step) {
    case FocusStep::Left: --to.column; break;
    case FocusStep::Right: ++to.column; break;
    case FocusStep::Up: --to.row; break;
    case FocusStep::Down: ++to.row; break;
    }
    return geometry.contains(to) ? to : from;
}

Cell jumpFocus(Cell from, FocusStep step, const Game &game)
{
    const BoardGeometry &g = game.geometry();
    if (!game.hasBoard() || !g.contains(from))
        return from;
    // Cells numbered in the order the step walks them: by rows for Left and
    // Right, by columns for Up and Down.
    const bool byRows = step == FocusStep::Left || step == FocusStep::Right;
    const int forward = step == FocusStep::Right || step == FocusStep::Down ? 1 : -1;
    const auto cellAt = [&](int n) {
        return byRows ? Cell {n % g.columns, n / g.columns} : Cell {n / g.rows, n % g.rows};
    };
    const int start = byRows ? from.row * g.columns + from.column : from.column * g.rows + from.row;
    for (int n = start + forward; n >= 0 && n < g.cellCount(); n += forward)
        if (game.showsTile(cellAt(n)))
            return cellAt(n);
    return from;
}

Cell clampToBoard(Cell cell, const BoardGeometry &geometry)
{
    return Cell {std::clamp(cell.column, 0, std::max(0, geometry.columns - 1)),
        std::clamp(cell.row, 0, std::max(0, geometry.rows - 1))};
}
