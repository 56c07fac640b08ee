// Focus moves over the board and the cells' accessible names.
#include "boardfocus.h"

#include "localization/languagetexts.h"

#include <algorithm>

// Steps one cell without wrapping: Left from column 0 tries column -1, which the geometry rejects,
// so focus stays where it was.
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
    // Inverse of cellAt for the chosen order. With 4 columns, Right from column 3, row 0 starts at
    // 3 and tries 4 next, which is column 0, row 1, so the walk runs on into the next row but
    // stops at the board's ends.
    const int start = byRows ? from.row * g.columns + from.column : from.column * g.rows + from.row;
    for (int n = start + forward; n >= 0 && n < g.cellCount(); n += forward)
        if (game.showsTile(cellAt(n)))
            return cellAt(n);
    return from;
}

Cell clampToBoard(Cell cell, const BoardGeometry &geometry)
{
    // The inner max keeps the upper bound at 0 when a count is 0; std::clamp needs a bound no
    // lower than its minimum.
    return Cell {std::clamp(cell.column, 0, std::max(0, geometry.columns - 1)),
        std::clamp(cell.row, 0, std::max(0, geometry.rows - 1))};
}

QString cellAccessibleName(const Game &game, Cell cell)
{
    QString text;
    // A picked tile is announced as picked even when it is also home.
    if (game.firstPick() == cell)
        text = translateText(QStringLiteral("Row %1, column %2, picked"));
    else if (game.board().contains(cell) && game.board().isHome(cell))
        text = translateText(QStringLiteral("Row %1, column %2, home"));
    else
        text = translateText(QStringLiteral("Row %1, column %2"));
    // Cells count from 0 but are spoken from 1. The numbered markers let a translation put the
    // column first.
    return text.arg(cell.row + 1).arg(cell.column + 1);
}
