// The About window's character rain, without widgets.
#include "about/characterrain.h"
#include "common/random.h"

#include <QTest>

namespace {
// Sets only the counts and leaves the cell size at RainGrid's defaults. The cells test depends on
// those defaults, since it expects cells of 8 by 12 pixels from a grid built here.
RainGrid grid(int columns, int rows)
{
    RainGrid g;
    g.columns = columns;
    g.rows = rows;
    return g;
}

// A rain of the alphabet the window uses, not yet seeded.
CharacterRain freshRain()
{
    CharacterRain rain;
    rain.alphabet = QStringLiteral("tbx");
    return rain;
}

// Keeps a copy of the drop as the callback got it, because stepRain goes on to change the drops in
// the rain's own table.
struct Drawn {
    RainDrop drop;
    QChar ch;
};
} // namespace

// Qt Test calls init before each test function and again before each data row, so random draws
// repeat from run to run and do not depend on which tests ran earlier.
class TestCharacterRain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void gridFromWindowSize();
    void seedingGivesEachColumnTwoDrops();
    void tableStopsAtFiveThousand();
    void firstTickDrawsThenMovesEveryDrop();
    void charactersComeFromTheAlphabet_data();
    void charactersComeFromTheAlphabet();
    void moveRule_data();
    void moveRule();
    void headPassesBottomThenRestarts();
    void cells_data();
    void cells();
    void colours_data();
    void colours();
};

void TestCharacterRain::init()
{
    // The fixed seed makes checks such as "all three speeds turned up" repeatable instead of
    // merely likely.
    seedRandom(20240601);
}

void TestCharacterRain::gridFromWindowSize()
{
    const RainGrid g = rainGridFor(QSize(446, 374));
    QCOMPARE(g.cellWidth, 8);
    QCOMPARE(g.cellHeight, 12);
    QCOMPARE(g.columns, 55); // 446 / 8, the last 6 pixels dropped
    QCOMPARE(g.rows, 31); // 374 / 12
    // 7 / 8 truncates to 0, so a window narrower than one cell has no columns.
    QCOMPARE(rainGridFor(QSize(7, 11)).columns, 0);
}

void TestCharacterRain::seedingGivesEachColumnTwoDrops()
{
    const RainGrid g = grid(55, 31);
    CharacterRain rain = freshRain();
    // This first seeding leaves 40 drops on a smaller grid. The count of 110 below then shows that
    // seeding replaces the table and does not append to it.
    seedDrops(rain, grid(20, 10));
    rain.frame = 9;
    seedDrops(rain, g); // starts over on the new grid; the frames go on
    QCOMPARE(rain.drops.size(), std::size_t(110));
    QCOMPARE(rain.grid.columns, 55);
    QCOMPARE(rain.frame, 9);
    QSet<int> speeds;
    for (std::size_t i = 0; i < rain.drops.size(); ++i) {
        const RainDrop &d = rain.drops[i];
        // Seeding passes over the columns twice, so the index gives the column: drop 57 belongs to
        // column 57 - 55 = 2.
        QCOMPARE(d.column, int(i % 55));
        QVERIFY2(d.row >= 0 && d.row < 31, qPrintable(QString::number(d.row)));
        QVERIFY(d.speed >= 1 && d.speed <= 3);
        QVERIFY(d.brightness >= 0 && d.brightness <= 99);
        speeds << d.speed;
    }
    QCOMPARE(speeds.size(), 3);

    // Without columns there is nowhere to put a drop. Zero and negative counts both empty the
    // table, and addDrop must then add nothing.
    seedDrops(rain, grid(0, 31));
    QVERIFY(rain.drops.empty());
    seedDrops(rain, grid(-4, 31));
    QVERIFY(rain.drops.empty());
    addDrop(rain);
    QVERIFY(rain.drops.empty());
}

void TestCharacterRain::tableStopsAtFiveThousand()
{
    // 3000 columns ask for 6000 drops; the rain ends at 5000, so columns
    // 2000 and up get only their first drop.
    CharacterRain rain = freshRain();
    seedDrops(rain, grid(3000, 40));
    QCOMPARE(rain.drops.size(), std::size_t(MaxDrops));
    // Indexes 0 to 2999 are the first pass over the columns, so the last drop, index 4999, is in
    // column 4999 - 3000 = 1999.
    QCOMPARE(rain.drops.back().column, 1999);
    // Taken by value, so that the checks after addDrop show a full table keeps its last drop
    // instead of overwriting it.
    const RainDrop last = rain.drops.back();
    addDrop(rain);
    QCOMPARE(rain.drops.size(), std::size_t(MaxDrops));
    QCOMPARE(rain.drops.back().column, last.column);
    QCOMPARE(rain.drops.back().row, last.row);
}

void TestCharacterRain::firstTickDrawsThenMovesEveryDrop()
{
    CharacterRain rain = freshRain();
    seedDrops(rain, grid(40, 31));
    for (RainDrop &d : rain.drops)
        d.speed = 3; // would not move on frames 1 and 2
    // stepRain moves the drops in place, so their starting rows have to be saved first.
    QList<int> before;
    for (const RainDrop &d : rain.drops)
        before << d.row;

    QList<Drawn> drawn;
    stepRain(rain, [&](const RainDrop &d, QChar ch) { drawn.append({d, ch}); });
    QCOMPARE(rain.frame, 1);
    QCOMPARE(drawn.size(), 80);
    QSet<QChar> chars;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        QCOMPARE(drawn[i].drop.row, before[i]); // drawn where it stood
        // Seeded rows are at most 30, so one step reaches 31 at most. No drop restarts here, and
        // "before + 1" holds for each of them.
        QCOMPARE(rain.drops[std::size_t(i)].row, before[i] + 1); // then moved, on frame 0
        chars << drawn[i].ch;
    }
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(chars, (QSet<QChar> {u't', u'b', u'x'}));

    // Speed 3: frames 1 and 2 leave them, frame 3 moves them again.
    stepRain(rain, [](const RainDrop &, QChar) {});
    stepRain(rain, [](const RainDrop &, QChar) {});
    QCOMPARE(rain.drops[0].row, before[0] + 1);
    stepRain(rain, [](const RainDrop &, QChar) {});
    QCOMPARE(rain.drops[0].row, before[0] + 2);
    QCOMPARE(rain.frame, 4);
}

void TestCharacterRain::charactersComeFromTheAlphabet_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("one letter") << "q"
                                << "q";
    QTest::newRow("empty alphabet draws spaces") << ""
                                                 << " ";
}

void TestCharacterRain::charactersComeFromTheAlphabet()
{
    QFETCH(QString, alphabet);
    QFETCH(QString, drawn);
    CharacterRain rain;
    rain.alphabet = alphabet;
    // Three columns give six drops, and the set must still end up with exactly the one expected
    // character.
    seedDrops(rain, grid(3, 5));
    QSet<QChar> seen;
    stepRain(rain, [&](const RainDrop &, QChar ch) { seen << ch; });
    QCOMPARE(seen, QSet<QChar> {drawn.at(0)});
}

void TestCharacterRain::moveRule_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("movedTo");

    // A drop moves when the frame is a multiple of its speed. At speed 3, 4 % 3 = 1 leaves it in
    // row 5, while 6 % 3 = 0 takes it to row 6.
    QTest::newRow("speed 1 moves every tick") << 1 << 7 << 5 << 6;
    QTest::newRow("speed 2, odd tick") << 2 << 3 << 5 << 5;
    QTest::newRow("speed 2, even tick") << 2 << 4 << 5 << 6;
    QTest::newRow("speed 3, tick 4") << 3 << 4 << 5 << 5;
    QTest::newRow("speed 3, tick 6") << 3 << 6 << 5 << 6;
    // With 31 rows the visible ones are 0 to 30. A head still steps to 31 and then 32, and
    // restarts only on the move after that.
    QTest::newRow("last visible row to one below the grid") << 1 << 1 << 30 << 31;
    QTest::newRow("down to rows + 1") << 1 << 1 << 31 << 32;
}

void TestCharacterRain::moveRule()
{
    QFETCH(int, speed);
    QFETCH(int, frame);
    QFETCH(int, row);
    QFETCH(int, movedTo);

    RainDrop d {4, row, speed, 50};
    moveDrop(d, frame, 31);
    QCOMPARE(d.row, movedTo);
    QCOMPARE(d.column, 4);
    QCOMPARE(d.speed, speed);
    QCOMPARE(d.brightness, 50);
}

void TestCharacterRain::headPassesBottomThenRestarts()
{
    // Out-of-range speed and brightness show that both are drawn anew.
    QSet<int> speeds;
    for (int n = 0; n < 60; ++n) {
        // Row 32 is rows + 1, the last row a head reaches. Frame 0 is a multiple of any speed, so
        // the move is due even at speed 7.
        RainDrop d {9, 32, 7, 1234};
        moveDrop(d, 0, 31);
        QCOMPARE(d.row, 0);
        QCOMPARE(d.column, 9);
        QVERIFY(d.speed >= 1 && d.speed <= 3);
        QVERIFY(d.brightness >= 0 && d.brightness <= 99);
        speeds << d.speed;
    }
    QCOMPARE(speeds.size(), 3);
}

void TestCharacterRain::cells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("tailRow");
    QTest::addColumn<bool>("hasTrail");

    // The tail is 40 rows above the head: 50 - 40 = 10.
    QTest::newRow("tail 40 rows up") << 3 << 50 << 60 << 10 << true;
    QTest::newRow("tail exactly at the top") << 3 << 40 << 31 << 0 << true;
    // A negative tail row is raised by rows + 1 until it is at least 0: 39 - 40 = -1, and -1 + 32
    // = 31, just below the visible rows.
    QTest::newRow("tail wraps by rows + 1") << 0 << 39 << 31 << 31 << true;
    // Here two wraps are needed: -40 + 2 * 32 = 24. The trail is the cell above the head, which
    // row 0 does not have.
    QTest::newRow("head in row 0: no trail") << 5 << 0 << 31 << 24 << false;
    QTest::newRow("head below the grid") << 54 << 32 << 31 << 24 << true;
    // With 3 rows each wrap adds 4, so -40 takes ten of them to reach 0.
    QTest::newRow("small grid wraps many times") << 1 << 0 << 3 << 0 << false;
    QTest::newRow("small grid, row 1") << 1 << 1 << 3 << 1 << true;
}

void TestCharacterRain::cells()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, rows);
    QFETCH(int, tailRow);
    QFETCH(bool, hasTrail);

    const DropCells c = dropCells(RainDrop {column, row, 1, 60}, grid(55, rows));
    const int x = column * 8;
    QCOMPARE(c.tail, QRect(x, tailRow * 12, 8, 12));
    QCOMPARE(c.head, QRect(x, row * 12, 8, 12));
    QCOMPARE(c.hasTrail, hasTrail);
    // Without a trail the rectangle is left unchecked, so callers should test hasTrail before
    // using it.
    if (hasTrail)
        QCOMPARE(c.trail, QRect(x, (row - 1) * 12, 8, 12));
}

void TestCharacterRain::colours_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QColor>("head");
    QTest::addColumn<QColor>("trail");

    // Each trail channel is a third of the head's, rounded down: 148 / 3 = 49, 252 / 3 = 84 and 98
    // / 3 = 32.
    QTest::newRow("brightest") << 99 << QColor(148, 252, 98) << QColor(49, 84, 32);
    QTest::newRow("middle") << 50 << QColor(74, 127, 49) << QColor(24, 42, 16);
    QTest::newRow("faint: dim trail is black") << 1 << QColor(1, 2, 0) << QColor(0, 0, 0);
    QTest::newRow("zero writes black on black") << 0 << QColor(0, 0, 0) << QColor(0, 0, 0);
}

void TestCharacterRain::colours()
{
    QFETCH(int, brightness);
    QFETCH(QColor, head);
    QFETCH(QColor, trail);

    const DropCells c = dropCells(RainDrop {0, 5, 1, brightness}, grid(55, 31));
    QCOMPARE(c.headColour, head);
    QCOMPARE(c.trailColour, trail);
}

// No application object is created, so tests added here must not need an event loop or widgets.
QTEST_APPLESS_MAIN(TestCharacterRain)
#include "tst_characterrain.moc"
