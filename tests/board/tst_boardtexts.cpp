// What the status line and the cells say, made from the game's numbers.
#include "board/boardtexts.h"

#include "gamefixture.h"

#include <QTest>

class TestBoardTexts : public QObject {
    Q_OBJECT
private slots:
    void statusLine_data();
    void statusLine();
    void cellNames_data();
    void cellNames();
    void slideGapIsNamedEmpty();
};

void TestBoardTexts::statusLine_data()
{
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("right after the deal") << 0 << 0 << "Moves: 0";
    QTest::newRow("a move before the first tick") << 1 << 0 << "Moves: 1 ";
    QTest::newRow("a tick before the first move") << 0 << 1 << "Moves: 0 (1 sec)";
    QTest::newRow("moves and seconds") << 3 << 17 << "Moves: 3 (17 sec)";
}

void TestBoardTexts::statusLine()
{
    QFETCH(int, moves);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(statusText(threeTilesLeft(moves, seconds)), text);
    QCOMPARE(statusText(Game()), QString()); // no board, nothing to count
}

void TestBoardTexts::cellNames_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<bool>("pickFirst");
    QTest::addColumn<QString>("name");
    QTest::newRow("home") << Cell {0, 0} << false << "Row 1, column 1, home";
    QTest::newRow("a tile: row before column") << Cell {2, 1} << false << "Row 2, column 3";
    QTest::newRow("the first pick") << Cell {1, 0} << true << "Row 1, column 2, picked";
}

void TestBoardTexts::cellNames()
{
    QFETCH(Cell, cell);
    QFETCH(bool, pickFirst);
    QFETCH(QString, name);
    Game game = threeTilesLeft();
    if (pickFirst)
        QCOMPARE(game.pick(cell), Game::PickResult::FirstPicked);
    QCOMPARE(cellAccessibleName(game, cell), name);
}

void TestBoardTexts::slideGapIsNamedEmpty()
{
    // The same board as Slide: the part of the bottom-right cell, at home
    // there, is the gap; the tile home beside it is home.
    const std::optional<Game> slide
        = Game::fromText(threeTilesLeft().toText().replace(QStringLiteral("kind swap"), QStringLiteral("kind slide")));
    QVERIFY(slide);
    QCOMPARE(cellAccessibleName(*slide, Cell {2, 2}), QStringLiteral("Row 3, column 3, empty"));
    QCOMPARE(cellAccessibleName(*slide, Cell {1, 1}), QStringLiteral("Row 2, column 2, home"));
}

QTEST_GUILESS_MAIN(TestBoardTexts)
#include "tst_boardtexts.moc"
