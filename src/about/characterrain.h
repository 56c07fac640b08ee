// The rain of falling characters behind the About window, without any
// widget: the drops, how they are seeded and stepped, and where and in which
// colours a drop draws.
#pragma once

#include <QChar>
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

// One falling column of characters. `row` is the grid row of its head, from 0
// to rows + 1 (one row below the visible grid); the drop moves one row on
// every frame whose number is a multiple of `speed` (1 to 3); `brightness`
// (0 to 99) sets its colours.
struct RainDrop {
    int column = 0;
    int row = 0;
    int speed = 1;
    int brightness = 0;
};

// The rain's grid: `columns` x `rows` cells of cellWidth x cellHeight pixels.
struct RainGrid {
    int columns = 0;
    int rows = 0;
    int cellWidth = 8;
    int cellHeight = 12;
};

inline constexpr int MaxDrops = 5000;
// How many rows above its head a drop erases the oldest character.
inline constexpr int DropTailLength = 40;

// The whole rain as a value: its alphabet, its grid, the drops in use (at
// most MaxDrops) and the frames stepped since it began.
struct CharacterRain {
    QString alphabet;
    RainGrid grid;
    std::vector<RainDrop> drops;
    int frame = 0;
};

// The grid for a surface of the given size in pixels: whole 8 x 12 cells,
// partial ones dropped.
RainGrid rainGridFor(QSize surfaceSize);

// Starts the drops over on `grid` with two drops per column (none for an
// empty grid). The frame count goes on.
void seedDrops(CharacterRain &rain, const RainGrid &grid);

// Appends one drop in column (number of drops) mod columns at a random row,
// speed and brightness. Does nothing once the rain holds MaxDrops drops.
void addDrop(CharacterRain &rain);

// One character of `alphabet`, each with equal chance; a space when it is empty.
QChar pickRainChar(const QString &alphabet);

// Moves the drop one row down when `frame` is a multiple of its speed; a head
// that passes rows + 1 starts again at row 0 with a new speed and brightness
// in the same column.
void moveDrop(RainDrop &drop, int frame, int rows);

// One frame of the rain: for every drop, picks a character, hands the drop as
// it stands and the character to `draw`, then moves the drop; at the end the
// frame count goes up by one. The first frame after seeding moves them all.
using DrawDrop = std::function<void(const RainDrop &drop, QChar character)>;
void stepRain(CharacterRain &rain, const DrawDrop &draw);

// A drop's colour at a level from 0 to 255: green `level`, red and blue a
// fixed share of it.
QColor dropColour(int level);

// Where and how one drop draws its character. The tail cell, DropTailLength
// rows above the head and wrapped by rows + 1, is erased; the trail cell just
// above the head gets the character dimmed (not for a head in row 0), the
// head cell gets it bright.
struct DropCells {
    QRect tail;
    bool hasTrail = false;
    QRect trail;
    QRect head;
    QColor trailColour;
    QColor headColour;
};
DropCells dropCells(const RainDrop &drop, const RainGrid &grid);
