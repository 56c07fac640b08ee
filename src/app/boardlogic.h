// Widget-free rules of the board: geometry, the shuffle draw, the glide and
// the status texts.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

inline constexpr int MaxBoardCount = 10; // columns or rows in play
inline constexpr int TableSize = 20; // cells per side of the board tables

// Geometry of a picture of W x H cut into C x R tiles; columns and rows count from 1.
struct BoardGeometry {
    int W = 0, H = 0, C = 1, R = 1;

    int tileWidth() const { return W / C; }
    int tileHeight() const { return H / R; }
    // Cell c starts c pixels further right than picture part c: one pixel of
    // gap between neighbours, which the frames cover.
    QRect tileRect(int c, int r) const
    {
        return QRect(c + W * (c - 1) / C, r + H * (r - 1) / R, tileWidth(), tileHeight());
    }
    QRect frameRect(int c, int r) const { return tileRect(c, r).adjusted(-1, -1, 1, 1); }
    // Top-left of the picture part that belongs home in (i, j).
    QPoint sourceOrigin(int i, int j) const { return QPoint(W * (i - 1) / C, H * (j - 1) / R); }
};

// Column or row count from a spin box text: not a number counts as 2, and
// numbers are limited to 2..10.
int parseBoardCount(const QString &text);

struct CellPos {
    int c = 0, r = 0;
    bool operator==(const CellPos &) const = default;
};

// Occupancy marks of the board during a shuffle, indexed [c][r] from 1.
struct PlacementMarks {
    bool taken[TableSize + 1][TableSize + 1] = {};
};

// Number of draws after which any free cell is accepted, home included, and
// after which the search stops drawing and takes the first free cell.
inline constexpr int AnyFreeCellAfter = 99999;
inline constexpr int StopDrawingAfter = 999999;

// Chooses the cell for the tile of home (i, j): draws column then row from
// `random` (uniform 0..n-1) until a free cell other than home comes up; after
// AnyFreeCellAfter draws a free home is accepted too. Never returns a taken
// cell while a free one exists.
CellPos drawCell(int i, int j, int C, int R, const PlacementMarks &marks, const std::function<int(int)> &random);

// Copies the block of `dst`'s size whose top-left is `origin` in `src` into
// `dst`, a row at a time. Both must be RGB32; the block must lie inside src.
void copyTileBlock(const QImage &src, QPoint origin, QImage &dst);

double pointDistance(double x1, double y1, double x2, double y2);
// Direction of (dx, dy) with y growing downwards, in [0, 2*pi); pi/4 for (0, 0).
double directionAngle(double dx, double dy);
// Rounds to the nearest integer, halves to even.
int roundHalfEven(double v);

// One glide in pixels: A moves from its start towards B's start, B the other
// way, both by the same step each tick.
struct GlideMotion {
    double x = 0, y = 0; // exact position
    void advance(double angle, double step, int sign);
    QPoint rounded() const { return QPoint(roundHalfEven(x), roundHalfEven(y)); }
};

// True when a glide with this speed and tick has no further step to take
// from distance d.
inline bool glideArrives(double speed, double tick, double d)
{
    return speed * tick >= d;
}

QString formatMovesText(int moveCount);
QString formatTimeText(int secondCount);
QString statusText(const QString &movesText, const QString &timeText);
