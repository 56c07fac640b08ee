// The keyboard's way over the board without a window: arrow steps kept on the
// board, and jumps over the cells already home.
#include "game/boardfocus.h"

#include "gamefixture.h"

#include <QTest>

// Checks three free functions that keep a keyboard focus cell valid: single steps, jumps between
// tiles not yet home, and clamping to another board size. Each check is a pair of slots: Qt Test
// runs the _data slot first to fill a table, then calls its partner once per row, where QFETCH
// reads the columns by name and type. Cells are written as column, then row, both counted from
// zero.
class TestBoardFocus : public QObject {
    Q_OBJECT
private slots:
    void moveFocusStaysOnTheBoard_data();
    void moveFocusStaysOnTheBoard();
    void jumpFocusPassesHomeCells_data();
    void jumpFocusPassesHomeCells();
    void clampToBoard_data();
    void clampToBoard();
};

void TestBoardFocus::moveFocusStaysOnTheBoard_data()
{
    QTest::addColumn<Cell>("from");
    QTest::addColumn<FocusStep>("step");
    QTest::addColumn<Cell>("to");
    // A board of 4 columns and 3 rows.
    QTest::newRow("right from the middle") << Cell {1, 1} << FocusStep::Right << Cell {2, 1};
    QTest::newRow("left from the middle") << Cell {1, 1} << FocusStep::Left << Cell {0, 1};
    QTest::newRow("up from the middle") << Cell {1, 1} << FocusStep::Up << Cell {1, 0};
    QTest::newRow("down from the middle") << Cell {1, 1} << FocusStep::Down << Cell {1, 2};
    QTest::newRow("left at the left edge") << Cell {0, 2} << FocusStep::Left << Cell {0, 2};
    QTest::newRow("right at the right edge") << Cell {3, 0} << FocusStep::Right << Cell {3, 0};
    QTest::newRow("up at the top") << Cell {2, 0} << FocusStep::Up << Cell {2, 0};
    QTest::newRow("down at the bottom, last row is 2 not 3") << Cell {3, 2} << FocusStep::Down << Cell {3, 2};
}

void TestBoardFocus::moveFocusStaysOnTheBoard()
{
    QFETCH(Cell, from);
    QFETCH(FocusStep, step);
    QFETCH(Cell, to);
    QCOMPARE(moveFocus(from, step, BoardGeometry {QSize(600, 600), 4, 3}), to);
}

// The tiles left stand at (1,0), (2,1) and (0,2) of a 3 x 3 board. Right and Left walk it row by
// row, meeting them in that order; Down and Up walk it column by column, meeting (0,2), (1,0),
// (2,1). Neither walk wraps round at its end.
void TestBoardFocus::jumpFocusPassesHomeCells_data()
{
    QTest::addColumn<Cell>("from");
    QTest::addColumn<FocusStep>("step");
    QTest::addColumn<Cell>("to");
    QTest::newRow("right to the next tile in the row") << Cell {0, 0} << FocusStep::Right << Cell {1, 0};
    QTest::newRow("right on into the next rows") << Cell {1, 0} << FocusStep::Right << Cell {2, 1};
    QTest::newRow("right from a tile to the last one") << Cell {2, 1} << FocusStep::Right << Cell {0, 2};
    QTest::newRow("right after the last tile stays") << Cell {0, 2} << FocusStep::Right << Cell {0, 2};
    // The start need not be a tile: (2,2) is home, and the walk back passes (1,2) to reach (0,2).
    QTest::newRow("left back over rows") << Cell {2, 2} << FocusStep::Left << Cell {0, 2};
    QTest::newRow("left before the first tile stays") << Cell {1, 0} << FocusStep::Left << Cell {1, 0};
    QTest::newRow("down the column") << Cell {0, 0} << FocusStep::Down << Cell {0, 2};
    QTest::newRow("down on into the next column") << Cell {0, 2} << FocusStep::Down << Cell {1, 0};
    QTest::newRow("down after the last tile stays") << Cell {2, 1} << FocusStep::Down << Cell {2, 1};
    QTest::newRow("up the column") << Cell {2, 2} << FocusStep::Up << Cell {2, 1};
    // Nothing lies above (2,0), so the walk goes on from the bottom of column 1, past (1,2) and
    // (1,1).
    QTest::newRow("up back into the previous column") << Cell {2, 0} << FocusStep::Up << Cell {1, 0};
}

void TestBoardFocus::jumpFocusPassesHomeCells()
{
    QFETCH(Cell, from);
    QFETCH(FocusStep, step);
    QFETCH(Cell, to);
    QCOMPARE(jumpFocus(from, step, threeTilesLeft()), to);
    // Nothing to jump to without a board.
    QCOMPARE(jumpFocus(from, step, Game()), from);
}

void TestBoardFocus::clampToBoard_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<Cell>("clamped");
    // Onto a board of 3 columns and 4 rows, as after a deal of a smaller board.
    QTest::newRow("inside stays") << Cell {2, 3} << Cell {2, 3};
    // Column and row are limited separately, to 2 and 3.
    QTest::newRow("far corner of a 10 x 10 board") << Cell {9, 9} << Cell {2, 3};
    QTest::newRow("past the columns only") << Cell {5, 1} << Cell {2, 1};
}

void TestBoardFocus::clampToBoard()
{
    QFETCH(Cell, cell);
    QFETCH(Cell, clamped);
    // The leading :: is needed because the slot of the same name hides the free function here.
    QCOMPARE(::clampToBoard(cell, BoardGeometry {QSize(600, 600), 3, 4}), clamped);
}

QTEST_GUILESS_MAIN(TestBoardFocus)
#include "tst_boardfocus.moc"
