// What the status line and the cells say, made from the game's numbers, and
// what a screen reader is told as the game changes.
#include "board/boardtexts.h"

#include "gamefixture.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>

class TestBoardTexts : public QObject {
    Q_OBJECT
private slots:
    void statusLine_data();
    void statusLine();
    void statusLineInTheLanguagesDigits_data();
    void statusLineInTheLanguagesDigits();
    void cellNames_data();
    void cellNames();
    void announcements_data();
    void announcements();
    void slideGapIsNamedEmpty();
};

void TestBoardTexts::statusLine_data()
{
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("right after the deal") << 0 << 0 << "Moves: 0";
    // With no seconds yet the bracket is left out, but a move leaves a trailing space that the row
    // before lacks.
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

void TestBoardTexts::statusLineInTheLanguagesDigits_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    // The running language's locale is the default one; no separators in
    // long counts, as before.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringLiteral("Moves: 1234 (17 sec)") << QStringLiteral("Row 2, column 3, tile 7");
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::SaudiArabia)
                            << QString::fromUtf8("Moves: \u0661\u0662\u0663\u0664 (\u0661\u0667 sec)")
                            << QString::fromUtf8("Row \u0662, column \u0663, tile \u0667");
}

void TestBoardTexts::statusLineInTheLanguagesDigits()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QString, cell);
    const QLocale before;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QCOMPARE(statusText(threeTilesLeft(1234, 17)), text);
    QCOMPARE(cellAccessibleName(threeTilesLeft(0, 0), Cell {2, 1}), cell);
}

void TestBoardTexts::cellNames_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<bool>("pickFirst");
    QTest::addColumn<QString>("name");
    // The tile is the number of its home, counted row by row: the part at
    // home in row 3, column 1 of a board 3 wide is tile 7.
    QTest::newRow("home") << Cell {0, 0} << false << "Row 1, column 1, tile 1, home";
    QTest::newRow("a tile: row before column") << Cell {2, 1} << false << "Row 2, column 3, tile 7";
    QTest::newRow("the first pick") << Cell {1, 0} << true << "Row 1, column 2, tile 6, picked";
}

void TestBoardTexts::cellNames()
{
    QFETCH(Cell, cell);
    QFETCH(bool, pickFirst);
    QFETCH(QString, name);
    Game game = threeTilesLeft();
    // The pick must come before the name is read, as it changes the game's state.
    if (pickFirst)
        QCOMPARE(game.pick(cell), Game::PickResult::FirstPicked);
    QCOMPARE(cellAccessibleName(game, cell), name);
}

Q_DECLARE_METATYPE(std::vector<Cell>)

void TestBoardTexts::announcements_data()
{
    // threeTilesLeft(): (1,0) holds tile 6, (2,1) tile 7 and (0,2) tile 2.
    QTest::addColumn<std::vector<Cell>>("picks"); // made before the change
    QTest::addColumn<QString>("change"); // "move", "hint", "pick" or "deal"
    QTest::addColumn<QString>("told");
    QTest::newRow("a move: its two cells, in reading order")
        << std::vector<Cell> {{1, 0}} << "move"
        << "Row 1, column 2, tile 2, home; Row 3, column 1, tile 6";
    QTest::newRow("the last move lands: the win")
        << std::vector<Cell> {{1, 0}, {0, 2}, {0, 2}} << "win"
        << "Row 2, column 3, tile 6, home; Row 3, column 1, tile 7, home; You win!";
    QTest::newRow("a hint: the first tile not home") << std::vector<Cell> {} << "hint"
                                                     << "Hint: tile 6, in row 1, column 2, belongs in row 2, column 3";
    QTest::newRow("a hint: the picked tile") << std::vector<Cell> {{0, 2}} << "hint"
                                             << "Hint: tile 2, in row 3, column 1, belongs in row 1, column 2";
    QTest::newRow("a pick: the cell's own name says it") << std::vector<Cell> {} << "pick"
                                                         << "";
    QTest::newRow("a new deal is no move") << std::vector<Cell> {} << "deal"
                                           << "";
}

void TestBoardTexts::announcements()
{
    QFETCH(std::vector<Cell>, picks);
    QFETCH(QString, change);
    QFETCH(QString, told);
    Game game = threeTilesLeft();
    for (Cell cell : picks)
        QVERIFY(game.pick(cell) != Game::PickResult::Ignored);
    Game before = game;
    if (change == QLatin1String("move")) {
        QCOMPARE(game.pick(Cell {0, 2}), Game::PickResult::Moved);
    } else if (change == QLatin1String("win")) {
        // The move is made at once; the win comes as it lands.
        QCOMPARE(game.pick(Cell {2, 1}), Game::PickResult::Moved);
        game = landed(game);
        QVERIFY(game.isWon());
    } else if (change == QLatin1String("hint")) {
        QVERIFY(game.takeHint());
    } else if (change == QLatin1String("pick")) {
        QCOMPARE(game.pick(Cell {2, 1}), Game::PickResult::FirstPicked);
    } else {
        before = Game();
    }
    QCOMPARE(changeAnnouncement(before, game), told);
}

void TestBoardTexts::slideGapIsNamedEmpty()
{
    // The same board as Slide: the part of the bottom-right cell, at home
    // there, is the gap; the tile home beside it is home.
    const std::optional<Game> slide
        = Game::fromText(threeTilesLeft().toText().replace(QStringLiteral("kind swap"), QStringLiteral("kind slide")));
    QVERIFY(slide);
    QCOMPARE(cellAccessibleName(*slide, Cell {2, 2}), QStringLiteral("Row 3, column 3, empty"));
    QCOMPARE(cellAccessibleName(*slide, Cell {1, 1}), QStringLiteral("Row 2, column 2, tile 5, home"));
}

QTEST_GUILESS_MAIN(TestBoardTexts)
#include "tst_boardtexts.moc"
