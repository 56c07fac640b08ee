// Where things stand on the board: cells, tiles, their frames and the picture
// parts they show. Pure geometry, no widgets.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <compare>

inline constexpr int MinBoardCount = 2; // columns or rows
inline constexpr int MaxBoardCount = 10;
inline constexpr int DefaultBoardCount = 4;

// Columns x rows of a board.
struct BoardSize {
    int columns = 0;
    int rows = 0;
    auto operator<=>(const BoardSize &) const = default;
};

// A cell of the board, counted from 0 at the top-left.
struct Cell {
    int column = 0;
    int row = 0;
    auto operator<=>(const Cell &) const = default;
};

// A picture of `area` cut into columns x rows tiles. Integer division
// throughout, so the tiles are equal and some picture columns or rows may fall
// between two parts.
struct BoardGeometry {
    QSize area;
    int columns = 1;
    int rows = 1;

    bool operator==(const BoardGeometry &) const = default;

    bool contains(Cell cell) const
    {
        return cell.column >= 0 && cell.column < columns && cell.row >= 0 && cell.row < rows;
    }
    int cellCount() const { return columns * rows; }
    QSize tileSize() const { return QSize(area.width() / columns, area.height() / rows); }

    // Top-left of the part of the picture that belongs home in `home`.
    QPoint partOrigin(Cell home) const
    {
        return QPoint(area.width() * home.column / columns, area.height() * home.row / rows);
    }
    QRect partRect(Cell home) const { return QRect(partOrigin(home), tileSize()); }

    // Where the tile standing in `cell` is shown. Each cell starts one pixel
    // further right and down than the one before it, relative to its picture
    // part: that pixel of gap between neighbours is where the frames go.
    QRect tileRect(Cell cell) const
    {
        return QRect(partOrigin(cell) + QPoint(cell.column + 1, cell.row + 1), tileSize());
    }
    // The frame around a tile: one pixel larger on every side.
    QRect frameRect(Cell cell) const { return tileRect(cell).adjusted(-1, -1, 1, 1); }
};

// Column or row count from a spin box text: anything that is not a number
// counts as the minimum, and numbers are limited to MinBoardCount..MaxBoardCount.
int parseBoardCount(const QString &text);
