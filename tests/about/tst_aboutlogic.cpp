// The About window's rain, menu reopen rule and caption template, without
// widgets.
#include "about/aboutlogic.h"
#include "common/appglobals.h"

#include <QtTest>

namespace {
MatrixGrid grid(int width, int height)
{
    MatrixGrid g;
    g.matrixWidth = width;
    g.matrixHeight = height;
    return g;
}

struct Drawn {
    TDrop drop;
    QChar ch;
};
} // namespace

class TestAboutLogic : public QObject {
    Q_OBJECT
private slots:
    void init();
    void gridFromWindowSize();
    void seedingGivesEachColumnTwoDrops();
    void tableStopsAtFiveThousand();
    void firstTickDrawsThenMovesEveryDrop();
    void moveRule_data();
    void moveRule();
    void headPassesBottomThenRestarts();
    void cells_data();
    void cells();
    void colours_data();
    void colours();
    void popupReopenRule_data();
    void popupReopenRule();
    void fillTemplate_data();
    void fillTemplate();
};

void TestAboutLogic::init()
{
    seedRandom(20240601);
    matrixChars = QStringLiteral("tbx");
    dropCount = 0;
    frameCount = 0;
}

void TestAboutLogic::gridFromWindowSize()
{
    const MatrixGrid g = matrixGridFor(QSize(446, 374));
    QCOMPARE(g.charWidth, 8);
    QCOMPARE(g.charHeight, 12);
    QCOMPARE(g.matrixWidth, 55); // 446 / 8, the last 6 pixels dropped
    QCOMPARE(g.matrixHeight, 31); // 374 / 12
    QCOMPARE(matrixGridFor(QSize(7, 11)).matrixWidth, 0);
}

void TestAboutLogic::seedingGivesEachColumnTwoDrops()
{
    const MatrixGrid g = grid(55, 31);
    dropCount = 17; // left over from an earlier window
    seedDrops(g);
    QCOMPARE(dropCount, 110);
    QSet<int> speeds;
    for (int i = 0; i < dropCount; ++i) {
        const TDrop &d = drops[i];
        QCOMPARE(d.column, i % 55);
        QVERIFY2(d.row >= 0 && d.row < 31, qPrintable(QString::number(d.row)));
        QVERIFY(d.speed >= 1 && d.speed <= 3);
        QVERIFY(d.brightness >= 0 && d.brightness <= 99);
        speeds << d.speed;
    }
    QCOMPARE(speeds.size(), 3);

    seedDrops(grid(0, 31));
    QCOMPARE(dropCount, 0);
    seedDrops(grid(-4, 31));
    QCOMPARE(dropCount, 0);
}

void TestAboutLogic::tableStopsAtFiveThousand()
{
    // 3000 columns ask for 6000 drops; the table ends at 5000, so columns
    // 2000 and up get only their first drop.
    const MatrixGrid g = grid(3000, 40);
    seedDrops(g);
    QCOMPARE(dropCount, 5000);
    QCOMPARE(drops[MaxDrops - 1].column, 1999);
    const TDrop last = drops[MaxDrops - 1];
    addDrop(g);
    QCOMPARE(dropCount, 5000);
    QCOMPARE(drops[MaxDrops - 1].column, last.column);
    QCOMPARE(drops[MaxDrops - 1].row, last.row);
}

void TestAboutLogic::firstTickDrawsThenMovesEveryDrop()
{
    const MatrixGrid g = grid(40, 31);
    seedDrops(g);
    for (int i = 0; i < dropCount; ++i)
        drops[i].speed = 3; // would not move on ticks 1 and 2
    QList<int> before;
    for (int i = 0; i < dropCount; ++i)
        before << drops[i].row;

    QList<Drawn> drawn;
    stepDrops(g, [&](const TDrop &d, QChar ch) { drawn.append({d, ch}); });
    QCOMPARE(frameCount, 1);
    QCOMPARE(drawn.size(), 80);
    QSet<QChar> chars;
    for (int i = 0; i < dropCount; ++i) {
        QCOMPARE(drawn[i].drop.row, before[i]); // drawn where it stood
        QCOMPARE(drops[i].row, before[i] + 1); // then moved, on tick 0
        chars << drawn[i].ch;
    }
    QCOMPARE(chars, (QSet<QChar> {u't', u'b', u'x'}));

    // Speed 3: ticks 1 and 2 leave them, tick 3 moves them again.
    stepDrops(g, [](const TDrop &, QChar) {});
    stepDrops(g, [](const TDrop &, QChar) {});
    QCOMPARE(drops[0].row, before[0] + 1);
    stepDrops(g, [](const TDrop &, QChar) {});
    QCOMPARE(drops[0].row, before[0] + 2);
    QCOMPARE(frameCount, 4);
}

void TestAboutLogic::moveRule_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("movedTo");

    QTest::newRow("speed 1 moves every tick") << 1 << 7 << 5 << 6;
    QTest::newRow("speed 2, odd tick") << 2 << 3 << 5 << 5;
    QTest::newRow("speed 2, even tick") << 2 << 4 << 5 << 6;
    QTest::newRow("speed 3, tick 4") << 3 << 4 << 5 << 5;
    QTest::newRow("speed 3, tick 6") << 3 << 6 << 5 << 6;
    QTest::newRow("last visible row to one below the grid") << 1 << 1 << 30 << 31;
    QTest::newRow("down to matrixHeight + 1") << 1 << 1 << 31 << 32;
}

void TestAboutLogic::moveRule()
{
    QFETCH(int, speed);
    QFETCH(int, frame);
    QFETCH(int, row);
    QFETCH(int, movedTo);

    TDrop d {4, row, speed, 50};
    moveDrop(d, frame, 31);
    QCOMPARE(d.row, movedTo);
    QCOMPARE(d.column, 4);
    QCOMPARE(d.speed, speed);
    QCOMPARE(d.brightness, 50);
}

void TestAboutLogic::headPassesBottomThenRestarts()
{
    // Out-of-range speed and brightness show that both are drawn anew.
    QSet<int> speeds;
    for (int n = 0; n < 60; ++n) {
        TDrop d {9, 32, 7, 1234};
        moveDrop(d, 0, 31);
        QCOMPARE(d.row, 0);
        QCOMPARE(d.column, 9);
        QVERIFY(d.speed >= 1 && d.speed <= 3);
        QVERIFY(d.brightness >= 0 && d.brightness <= 99);
        speeds << d.speed;
    }
    QCOMPARE(speeds.size(), 3);
}

void TestAboutLogic::cells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("matrixHeight");
    QTest::addColumn<int>("tailRow");
    QTest::addColumn<bool>("hasTrail");

    QTest::newRow("tail 40 rows up") << 3 << 50 << 60 << 10 << true;
    QTest::newRow("tail exactly at the top") << 3 << 40 << 31 << 0 << true;
    QTest::newRow("tail wraps by matrixHeight + 1") << 0 << 39 << 31 << 31 << true;
    QTest::newRow("head in row 0: no trail") << 5 << 0 << 31 << 24 << false;
    QTest::newRow("head below the grid") << 54 << 32 << 31 << 24 << true;
    QTest::newRow("small grid wraps many times") << 1 << 0 << 3 << 0 << false;
    QTest::newRow("small grid, row 1") << 1 << 1 << 3 << 1 << true;
}

void TestAboutLogic::cells()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, matrixHeight);
    QFETCH(int, tailRow);
    QFETCH(bool, hasTrail);

    const DropCells c = dropCharCells(TDrop {column, row, 1, 60}, grid(55, matrixHeight));
    const int x = column * 8;
    QCOMPARE(c.tail, QRect(x, tailRow * 12, 8, 12));
    QCOMPARE(c.head, QRect(x, row * 12, 8, 12));
    QCOMPARE(c.hasTrail, hasTrail);
    if (hasTrail)
        QCOMPARE(c.trail, QRect(x, (row - 1) * 12, 8, 12));
}

void TestAboutLogic::colours_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QColor>("head");
    QTest::addColumn<QColor>("trail");

    QTest::newRow("brightest") << 99 << QColor(148, 252, 98) << QColor(49, 84, 32);
    QTest::newRow("middle") << 50 << QColor(74, 127, 49) << QColor(24, 42, 16);
    QTest::newRow("faint: dim trail is black") << 1 << QColor(1, 2, 0) << QColor(0, 0, 0);
    QTest::newRow("zero writes black on black") << 0 << QColor(0, 0, 0) << QColor(0, 0, 0);
}

void TestAboutLogic::colours()
{
    QFETCH(int, brightness);
    QFETCH(QColor, head);
    QFETCH(QColor, trail);

    const DropCells c = dropCharCells(TDrop {0, 5, 1, brightness}, grid(55, 31));
    QCOMPARE(c.headColour, head);
    QCOMPARE(c.trailColour, trail);
}

void TestAboutLogic::popupReopenRule_data()
{
    QTest::addColumn<quint32>("closedAt");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<bool>("justClosed");

    QTest::newRow("same tick") << 1000u << 1000u << true;
    QTest::newRow("99 ms later") << 1000u << 1099u << true;
    QTest::newRow("100 ms later") << 1000u << 1100u << false;
    QTest::newRow("counter wrapped, 32 ms") << 0xFFFFFFF0u << 0x10u << true;
    QTest::newRow("counter wrapped, 112 ms") << 0xFFFFFFF0u << 0x60u << false;
    QTest::newRow("long ago") << 5u << 4000000000u << false;
}

void TestAboutLogic::popupReopenRule()
{
    QFETCH(quint32, closedAt);
    QFETCH(quint32, now);
    QFETCH(bool, justClosed);
    QCOMPARE(popupClosedJustNow(closedAt, now), justClosed);
}

void TestAboutLogic::fillTemplate_data()
{
    QTest::addColumn<QString>("textTemplate");
    QTest::addColumn<QString>("filled");

    QTest::newRow("English") << "About %s"
                             << "About Tilvaro";
    QTest::newRow("translated") << QString::fromUtf8("Über %s") << QString::fromUtf8("Über Tilvaro");
    QTest::newRow("name first") << "%s - Info"
                                << "Tilvaro - Info";
    QTest::newRow("no placeholder") << "About"
                                    << "About";
}

void TestAboutLogic::fillTemplate()
{
    QFETCH(QString, textTemplate);
    QFETCH(QString, filled);
    QCOMPARE(::fillTemplate(textTemplate, QStringLiteral("Tilvaro")), filled);
}

QTEST_APPLESS_MAIN(TestAboutLogic)
#include "tst_aboutlogic.moc"
