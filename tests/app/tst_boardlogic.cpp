// Board geometry, the shuffle draw, the glide arithmetic and status texts.
#include "app/boardlogic.h"
#include "common/appglobals.h"

#include <QtTest>
#include <numbers>

using std::numbers::pi;

// Tests the board arithmetic as plain functions, without a window. drawCell takes its random
// generator as an argument, so some tests pass the real one and others pass a scripted one to
// force rare paths.
class TestBoardLogic : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void lastColumnStaysInsidePicture();
    void boardCount_data();
    void boardCount();
    void shuffleNeverStartsTileHomeButLast();
    void drawAcceptsHomeOnlyAfterManyDraws();
    void drawEndsSafelyWhenGeneratorKeepsMissing();
    void tileCopyMatchesPictureBlock();
    void directionAngle_data();
    void directionAngle();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void adjacentGlideTakes34Ticks();
    void statusTexts();
};

void TestBoardLogic::geometry_data()
{
    QTest::addColumn<int>("C");
    QTest::addColumn<int>("tileWidth");
    QTest::addColumn<QList<int>>("cellLefts");
    QTest::addColumn<QList<int>>("partLefts");
    // Picture parts start at (c - 1) * 600 / C, rounded down. Cells on the board start c pixels
    // further right, which leaves one free pixel between neighbours: 150 + 2 = 152 for column 2.
    QTest::newRow("4 columns") << 4 << 150 << QList<int> {1, 152, 303, 454} << QList<int> {0, 150, 300, 450};
    // 600 / 7 gives tiles 85 wide, but the starts are not multiples of 85. Column 3 begins at 2 *
    // 600 / 7 = 171, not 170, so the rounding loss is spread over the board and does not pile up
    // at its edge.
    QTest::newRow("7 columns") << 7 << 85 << QList<int> {1, 87, 174, 261, 347, 434, 521}
                               << QList<int> {0, 85, 171, 257, 342, 428, 514};
    QTest::newRow("10 columns") << 10 << 60 << QList<int> {1, 62, 123, 184, 245, 306, 367, 428, 489, 550}
                                << QList<int> {0, 60, 120, 180, 240, 300, 360, 420, 480, 540};
}

void TestBoardLogic::geometry()
{
    QFETCH(int, C);
    QFETCH(int, tileWidth);
    QFETCH(QList<int>, cellLefts);
    QFETCH(QList<int>, partLefts);
    const BoardGeometry g {600, 600, C, C};
    QCOMPARE(g.tileWidth(), tileWidth);
    for (int c = 1; c <= C; ++c) {
        QCOMPARE(g.tileRect(c, 1).left(), cellLefts[c - 1]);
        // The board is square with equal counts, so the same list also serves for the tops.
        QCOMPARE(g.tileRect(1, c).top(), cellLefts[c - 1]);
        QCOMPARE(g.sourceOrigin(c, 1).x(), partLefts[c - 1]);
        // A frame is one pixel larger on each side. With 4 columns, tile 1 covers pixels 1 to 150
        // and tile 2 starts at 152, so both frames share pixel 151.
        QCOMPARE(g.frameRect(c, 1), g.tileRect(c, 1).adjusted(-1, -1, 1, 1));
    }
}

void TestBoardLogic::lastColumnStaysInsidePicture()
{
    // Rounding down must never push a tile past the edge: with 7 columns the last one ends at 514
    // + 85 = 599.
    for (int C = 2; C <= 10; ++C) {
        const BoardGeometry g {600, 450, C, C};
        const QPoint o = g.sourceOrigin(C, C);
        QVERIFY(o.x() + g.tileWidth() <= g.W);
        QVERIFY(o.y() + g.tileHeight() <= g.H);
    }
}

void TestBoardLogic::boardCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Text that is not a number gives the minimum of 2, and numbers are limited to 2 to 10.
    QTest::newRow("abc") << "abc" << 2;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("25") << "25" << 10;
    QTest::newRow("1") << "1" << 2;
    QTest::newRow("-3") << "-3" << 2;
    QTest::newRow("7") << "7" << 7;
    // Too large for an int, so it counts as unreadable and gives 2, not the upper limit of 10.
    QTest::newRow("huge") << "99999999999999999999" << 2;
}

void TestBoardLogic::boardCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(parseBoardCount(text), count);
}

void TestBoardLogic::shuffleNeverStartsTileHomeButLast()
{
    // The full placement loop over many seeds and sizes: every cell used
    // once, and only the very last tile may start at home.
    for (int seed = 0; seed < 300; ++seed) {
        seedRandom(std::uint64_t(seed));
        // Seeds 0 to 299 pass through all 81 sizes from 2 x 2 to 10 x 10 at least three times.
        // Seed 13, for instance, gives 6 columns and 3 rows.
        const int C = 2 + seed % 9;
        const int R = 2 + (seed / 9) % 9;
        PlacementMarks marks;
        for (int i = 1; i <= C; ++i) {
            for (int j = 1; j <= R; ++j) {
                // (i, j) is the tile's home, and the result is the cell where it starts.
                const CellPos cell = drawCell(i, j, C, R, marks, randomInt);
                QVERIFY(cell.c >= 1 && cell.c <= C && cell.r >= 1 && cell.r <= R);
                QVERIFY(!marks.taken[cell.c][cell.r]);
                if (i != C || j != R)
                    QVERIFY(cell.c != i || cell.r != j);
                // drawCell only reads the marks. The caller has to set them, or a later tile could
                // be given the same cell.
                marks.taken[cell.c][cell.r] = true;
            }
        }
    }
}

void TestBoardLogic::drawAcceptsHomeOnlyAfterManyDraws()
{
    // Only home (2, 2) is free: it is taken on the first draw past 99,999.
    PlacementMarks marks;
    marks.taken[1][1] = marks.taken[1][2] = marks.taken[2][1] = true;
    int draws = 0;
    // The generator is asked for 0 to n - 1 and drawCell adds 1, so n - 1 = 1 means column or row
    // 2.
    const CellPos cell = drawCell(2, 2, 2, 2, marks, [&draws](int n) {
        ++draws;
        return n - 1; // always column 2, row 2
    });
    QCOMPARE(cell, (CellPos {2, 2}));
    // Each attempt calls the generator twice, once for the column and once for the row.
    QCOMPARE(draws, 2 * (AnyFreeCellAfter + 1));
}

void TestBoardLogic::drawEndsSafelyWhenGeneratorKeepsMissing()
{
    PlacementMarks marks;
    marks.taken[1][1] = true;
    int draws = 0;
    const CellPos cell = drawCell(1, 2, 2, 2, marks, [&draws](int) {
        ++draws;
        return 0; // always the taken cell (1, 1)
    });
    // The number of attempts is limited, so a generator that keeps missing cannot hang the game.
    QCOMPARE(draws, 2 * StopDrawingAfter);
    // Even after giving up, drawCell has to return a free cell, or two tiles would end up on top
    // of each other.
    QVERIFY(!marks.taken[cell.c][cell.r]);
}

void TestBoardLogic::tileCopyMatchesPictureBlock()
{
    QImage pic(600, 600, QImage::Format_RGB32);
    // Red follows x and green follows y, so a block copied one pixel off in either direction would
    // not match.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            pic.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    // Unequal counts give tiles of 85 by 200, which would expose swapped axes.
    const BoardGeometry g {600, 600, 7, 3};
    for (auto [i, j] : {std::pair {1, 1}, std::pair {7, 3}, std::pair {4, 2}}) {
        // copyTileBlock fills the image it is given, whose size decides how much is copied, so the
        // tile must be created at full size first.
        QImage tile(g.tileWidth(), g.tileHeight(), QImage::Format_RGB32);
        copyTileBlock(pic, g.sourceOrigin(i, j), tile);
        QCOMPARE(tile, pic.copy(QRect(g.sourceOrigin(i, j), tile.size())));
    }
}

void TestBoardLogic::directionAngle_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("angle");
    // Without a direction the function gives pi / 4, where atan2 gives 0. That is why the atan2
    // comparison in the test leaves this row out.
    QTest::newRow("zero vector") << 0.0 << 0.0 << pi / 4;
    QTest::newRow("right") << 5.0 << 0.0 << 0.0;
    // Screen y grows downwards, so down is pi / 2 and angles increase clockwise.
    QTest::newRow("down") << 0.0 << 5.0 << pi / 2;
    QTest::newRow("left") << -5.0 << 0.0 << pi;
    QTest::newRow("up") << 0.0 << -5.0 << 3 * pi / 2;
    QTest::newRow("diagonal down-right") << 3.0 << 3.0 << pi / 4;
    QTest::newRow("diagonal down-left") << -3.0 << 3.0 << 3 * pi / 4;
    QTest::newRow("diagonal up-left") << -3.0 << -3.0 << 5 * pi / 4;
    QTest::newRow("diagonal up-right") << 3.0 << -3.0 << 7 * pi / 4;
    QTest::newRow("flat right-down") << 4.0 << 1.0 << std::atan(0.25);
    QTest::newRow("steep right-down") << 1.0 << 4.0 << pi / 2 - std::atan(0.25);
    QTest::newRow("flat left-down") << -4.0 << 1.0 << pi - std::atan(0.25);
    QTest::newRow("steep left-down") << -1.0 << 4.0 << pi / 2 + std::atan(0.25);
    QTest::newRow("flat left-up") << -4.0 << -1.0 << pi + std::atan(0.25);
    QTest::newRow("steep left-up") << -1.0 << -4.0 << 3 * pi / 2 - std::atan(0.25);
    QTest::newRow("flat right-up") << 4.0 << -1.0 << 2 * pi - std::atan(0.25);
    QTest::newRow("steep right-up") << 1.0 << -4.0 << 3 * pi / 2 + std::atan(0.25);
}

void TestBoardLogic::directionAngle()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, angle);
    // The test method of the same name hides the global function, hence the leading colons.
    const double got = ::directionAngle(dx, dy);
    QVERIFY2(std::fabs(got - angle) < 1e-12, qPrintable(QString::number(got)));
    QVERIFY(got >= 0 && got < 2 * pi);
    if (dx != 0 || dy != 0) { // agrees with atan2 brought into [0, 2*pi)
        double ref = std::atan2(dy, dx);
        if (ref < 0)
            ref += 2 * pi;
        QVERIFY(std::fabs(got - ref) < 1e-12);
    }
}

void TestBoardLogic::roundsHalfToEven_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("r");
    // Halves go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, where std::round would give
    // 1 and 3.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("5.53") << 5.53 << 6;
    QTest::newRow("150.49") << 150.49 << 150;
}

void TestBoardLogic::roundsHalfToEven()
{
    QFETCH(double, v);
    QFETCH(int, r);
    QCOMPARE(roundHalfEven(v), r);
}

void TestBoardLogic::adjacentGlideTakes34Ticks()
{
    // Neighbours of a 4 x 4 board: starts 151 pixels apart.
    const double speed = pointDistance(1, 1, 152, 1);
    QCOMPARE(speed, 151.0);
    const double tick = 0.03;
    // The speed equals the distance, so a glide lasts about one second whatever its length: 151 *
    // 0.03 = 4.53 pixels per tick.
    QVERIFY(std::fabs(speed * tick - 4.53) < 1e-9);
    GlideMotion a {1, 1};
    const double angle = ::directionAngle(151, 0);
    int ticks = 0;
    QPoint pos(1, 1);
    for (;;) {
        ++ticks;
        // Arrival is checked before moving and from the rounded position, so the last tick makes
        // no step.
        if (glideArrives(speed, tick, pointDistance(pos.x(), pos.y(), 152, 1)))
            break;
        a.advance(angle, speed * tick, +1);
        pos = a.rounded();
        QVERIFY(ticks < 100);
    }
    // After 32 moves the tile is at 145.96, rounded to 146, and 6 pixels are more than one step.
    // After 33 it is at 150.49, rounded to 150, and the 2 pixels left are less than 4.53, so tick
    // 34 arrives.
    QCOMPARE(ticks, 34);
    QCOMPARE(pos, QPoint(150, 1));
}

void TestBoardLogic::statusTexts()
{
    QCOMPARE(formatMovesText(3), QStringLiteral("Moves: 3"));
    QCOMPARE(formatTimeText(17), QStringLiteral("(17 sec)"));
    QCOMPARE(statusText(formatMovesText(3), formatTimeText(17)), QStringLiteral("Moves: 3 (17 sec)"));
    // The space between the parts stays even when there is no time text.
    QCOMPARE(statusText(formatMovesText(1), QString()), QStringLiteral("Moves: 1 "));
}

// Creates only a QCoreApplication, so these tests run without a display; QImage does not need one.
QTEST_GUILESS_MAIN(TestBoardLogic)
#include "tst_boardlogic.moc"
