// Tile numbers: each tile can show the number of its home, counted row by
// row from 1, in a corner, so that a player can tell where it belongs on a
// picture of sky or sea. Screen readers hear the same number in the cells'
// names.
#pragma once

#include "game/boardgeometry.h"

#include <QRectF>

class QPainter;

// The number of the tile whose home is `home`: 1 at the top-left, then along
// the row, then the next row (row 2, column 3 of a board 4 wide is 7).
inline int tileNumber(Cell home, const BoardGeometry &geometry)
{
    return home.row * geometry.columns + home.column + 1;
}

// Draws `number` in the top-left corner of `tile` (the tile's rect in the
// painter's units): light digits on a dark rounded plate of their own, which
// stand out on any picture. The plate grows with the tile, never below a
// legible size on screen nor beyond part of the tile.
void paintTileNumber(QPainter &painter, int number, const QRectF &tile);
