// What the status line and the cells say, made from the game's numbers.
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

void TestBoardTexts::statusLineInTheLanguagesDigits_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    // The running language's locale is the default one; no separators in
    // long counts, as before.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringLiteral("Moves: 1234 (17 sec)") << QStringLiteral("Row 2, column 3");
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::SaudiArabia)
                            << QString::fromUtf8("Moves: \u0661\u0662\u0663\u0664 (\u0661\u0667 sec)")
                            << QString::fromUtf8("Row \u0662, column \u0663");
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

QTEST_GUILESS_MAIN(TestBoardTexts)
#include "tst_boardtexts.moc"
