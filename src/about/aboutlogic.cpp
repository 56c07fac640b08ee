// The About window's rain, menu rule and caption, as plain functions.
#include "about/aboutlogic.h"

#include "common/appglobals.h"

QString matrixChars;
std::array<TDrop, MaxDrops> drops;
int dropCount = 0;
int frameCount = 0;

MatrixGrid matrixGridFor(QSize bitmapSize)
{
    MatrixGrid grid;
    grid.matrixWidth = bitmapSize.width() / grid.charWidth;
    grid.matrixHeight = bitmapSize.height() / grid.charHeight;
    return grid;
}

void seedDrops(const MatrixGrid &grid)
{
    dropCount = 0;
    for (int i = 0; i < 2 * grid.matrixWidth; ++i)
        addDrop(grid);
}

void addDrop(const MatrixGrid &grid)
{
    if (dropCount >= MaxDrops || grid.matrixWidth <= 0)
        return;
    TDrop &drop = drops[dropCount];
    drop.column = dropCount % grid.matrixWidth;
    drop.row = randomInt(grid.matrixHeight);
    drop.speed = 1 + randomInt(3);
    drop.brightness = randomInt(100);
    ++dropCount;
}

QChar pickMatrixChar()
{
    if (matrixChars.isEmpty())
        return QLatin1Char(' ');
    return matrixChars.at(randomInt(int(matrixChars.size())));
}

void moveDrop(TDrop &drop, int frame, int matrixHeight)
{
    if (frame % drop.speed != 0)
        return;
    ++drop.row;
    if (drop.row > matrixHeight + 1) {
        drop.row = 0;
        drop.speed = 1 + randomInt(3);
        drop.brightness = randomInt(100);
    }
}

void stepDrops(const MatrixGrid &grid, const std::function<void(const TDrop &, QChar)> &draw)
{
    for (int i = 0; i < dropCount; ++i) {
        TDrop &drop = drops[i];
        draw(drop, pickMatrixChar());
        moveDrop(drop, frameCount, grid.matrixHeight);
    }
    ++frameCount;
}

QColor dropColour(int level)
{
    return QColor(level * 150 / 255, level, level * 100 / 255);
}

DropCells dropCharCells(const TDrop &drop, const MatrixGrid &grid)
{
    const int x = drop.column * grid.charWidth;
    // The erased cell wraps by one row fewer than a drop travels, so the
    // erasing slowly drifts against the heads from one pass to the next.
    const int wrap = grid.matrixHeight + 1;
    int tail = drop.row - DropTailLength;
    if (tail < 0)
        tail = (tail % wrap + wrap) % wrap;

    const int bright = drop.brightness * 255 / 100;
    const int dim = bright / 3;

    DropCells cells;
    cells.tail = QRect(x, tail * grid.charHeight, grid.charWidth, grid.charHeight);
    cells.hasTrail = drop.row > 0;
    cells.trail = QRect(x, (drop.row - 1) * grid.charHeight, grid.charWidth, grid.charHeight);
    cells.head = QRect(x, drop.row * grid.charHeight, grid.charWidth, grid.charHeight);
    cells.trailColour = dropColour(dim);
    cells.headColour = dropColour(bright);
    return cells;
}

bool popupClosedJustNow(std::uint32_t closedAt, std::uint32_t now)
{
    // Unsigned subtraction: a wrap of the tick counter in between does no harm.
    return std::uint32_t(now - closedAt) < PopupReopenDelayMs;
}

QString fillTemplate(const QString &textTemplate, const QString &value)
{
    const qsizetype at = textTemplate.indexOf(QLatin1String("%s"));
    if (at < 0)
        return textTemplate;
    QString filled = textTemplate;
    return filled.replace(at, 2, value);
}
