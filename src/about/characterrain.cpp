// The character rain's seeding, stepping and drawing rule.
#include "about/characterrain.h"

#include "common/random.h"

// Turns a pixel size into a grid, seeds it with drops and advances them frame by frame. Each step
// hands a drop and a freshly picked character to the caller's draw function before moving the
// drop, so drawing works from the position before the move. The cell and colour rules then turn
// that position into what to erase and paint.
RainGrid rainGridFor(QSize surfaceSize)
{
    RainGrid grid;
    grid.columns = surfaceSize.width() / grid.cellWidth;
    grid.rows = surfaceSize.height() / grid.cellHeight;
    return grid;
}

void seedDrops(CharacterRain &rain, const RainGrid &grid)
{
    rain.grid = grid;
    rain.drops.clear();
    for (int i = 0; i < 2 * grid.columns; ++i)
        addDrop(rain);
}

void addDrop(CharacterRain &rain)
{
    const int count = int(rain.drops.size());
    // The column test also keeps the remainder below from dividing by zero.
    if (count >= MaxDrops || rain.grid.columns <= 0)
        return;
    RainDrop drop;
    // With 55 columns, drops 0 and 55 both land in column 0.
    drop.column = count % rain.grid.columns;
    drop.row = randomInt(rain.grid.rows);
    drop.speed = 1 + randomInt(3);
    drop.brightness = randomInt(100);
    rain.drops.push_back(drop);
}

QChar pickRainChar(const QString &alphabet)
{
    if (alphabet.isEmpty())
        return QLatin1Char(' ');
    return alphabet.at(randomInt(int(alphabet.size())));
}

void moveDrop(RainDrop &drop, int frame, int rows)
{
    if (frame % drop.speed != 0)
        return;
    ++drop.row;
    if (drop.row > rows + 1) {
        drop.row = 0;
        drop.speed = 1 + randomInt(3);
        drop.brightness = randomInt(100);
    }
}

void stepRain(CharacterRain &rain, const DrawDrop &draw)
{
    for (RainDrop &drop : rain.drops) {
        draw(drop, pickRainChar(rain.alphabet));
        moveDrop(drop, rain.frame, rain.grid.rows);
    }
    ++rain.frame;
}

QColor dropColour(int level)
{
    return QColor(level * 150 / 255, level, level * 100 / 255);
}

DropCells dropCells(const RainDrop &drop, const RainGrid &grid)
{
    const int x = drop.column * grid.cellWidth;
    // The erased cell wraps by one row fewer than a drop travels, so the
    // erasing slowly drifts against the heads from one pass to the next.
    const int wrap = grid.rows + 1;
    int tail = drop.row - DropTailLength;
    // A remainder keeps the sign of a negative number in C++, hence the second step: with 31 rows
    // and a head in row 5, tail is -35, -35 % 32 is -3, and adding 32 gives row 29.
    if (tail < 0)
        tail = (tail % wrap + wrap) % wrap;

    const int bright = drop.brightness * 255 / 100;
    // Brightness 99 gives 252 for the head and 84 for the trail.
    const int dim = bright / 3;

    DropCells cells;
    cells.tail = QRect(x, tail * grid.cellHeight, grid.cellWidth, grid.cellHeight);
    cells.hasTrail = drop.row > 0;
    cells.trail = QRect(x, (drop.row - 1) * grid.cellHeight, grid.cellWidth, grid.cellHeight);
    cells.head = QRect(x, drop.row * grid.cellHeight, grid.cellWidth, grid.cellHeight);
    cells.trailColour = dropColour(dim);
    cells.headColour = dropColour(bright);
    return cells;
}
