// The About window's logic, without any widget: the rain of falling characters
// (drop table, seeding, the step rule, where and in which colours a drop
// draws), the reopen rule of its pop-up menu and its caption template.
#pragma once

#include <QChar>
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// One falling column of characters. `row` is the grid row of its head, from 0
// to matrixHeight + 1 (one row below the visible grid); the drop moves one row
// on every tick whose number is a multiple of `speed` (1 to 3); `brightness`
// (0 to 99) sets its colours.
struct TDrop {
    int column = 0;
    int row = 0;
    int speed = 1;
    int brightness = 0;
};

// The rain's grid: cells of charWidth x charHeight pixels, matrixWidth columns
// and matrixHeight rows.
struct MatrixGrid {
    int matrixWidth = 0;
    int matrixHeight = 0;
    int charWidth = 8;
    int charHeight = 12;
};

inline constexpr int MaxDrops = 5000;
// How many rows above its head a drop erases the oldest character.
inline constexpr int DropTailLength = 40;

// Rain state shared by the About window and these routines; one About window
// exists at a time, and each sets it afresh when it starts its rain.
extern QString matrixChars; // the rain's alphabet
extern std::array<TDrop, MaxDrops> drops; // the first dropCount are in use
extern int dropCount;
extern int frameCount; // ticks since the rain was started

// The grid for a surface of the given size in pixels: whole 8 x 12 cells,
// partial ones dropped.
MatrixGrid matrixGridFor(QSize bitmapSize);

// Starts the table over with two drops per column (none for an empty grid).
void seedDrops(const MatrixGrid &grid);

// Appends one drop in column dropCount mod matrixWidth at a random row, speed
// and brightness. Does nothing once the table holds MaxDrops drops.
void addDrop(const MatrixGrid &grid);

// One character of matrixChars, each with equal chance; a space when the
// alphabet is empty.
QChar pickMatrixChar();

// Moves the drop one row down when `frame` is a multiple of its speed; a head
// that passes matrixHeight + 1 starts again at row 0 with a new speed and
// brightness in the same column.
void moveDrop(TDrop &drop, int frame, int matrixHeight);

// One tick of the rain: for every drop in use, picks a character, hands the
// drop as it stands and the character to `draw`, then moves the drop; at the
// end frameCount goes up by one. The first tick after seeding moves them all.
void stepDrops(const MatrixGrid &grid, const std::function<void(const TDrop &, QChar)> &draw);

// A drop's colour at a level from 0 to 255: green `level`, red and blue a
// fixed share of it.
QColor dropColour(int level);

// Where and how one drop draws its character. The tail cell, DropTailLength
// rows above the head and wrapped by matrixHeight + 1 rows, is erased; the
// trail cell just above the head gets the character dimmed (not for a head in
// row 0), the head cell gets it bright.
struct DropCells {
    QRect tail;
    bool hasTrail = false;
    QRect trail;
    QRect head;
    QColor trailColour;
    QColor headColour;
};
DropCells dropCharCells(const TDrop &drop, const MatrixGrid &grid);

// True while a pop-up menu that closed at tick `closedAt` (milliseconds) is
// still too fresh to open again at tick `now`: the click that closed it by
// landing on its button must not open it at once. Ticks are 32-bit and may
// wrap around between the two.
bool popupClosedJustNow(std::uint32_t closedAt, std::uint32_t now);
inline constexpr std::uint32_t PopupReopenDelayMs = 100;

// Fills the first "%s" of a looked-up text template with `value`.
QString fillTemplate(const QString &textTemplate, const QString &value);
