// Shift: every deal can be solved and has no part home, the parity rule of
// odd by odd boards holds, and every answer the solver gives ends on the
// solved board.
#include "game/shiftpuzzle.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {
// The returned source keeps a reference to the generator, so the generator must outlive it, and
// each draw moves it on. Numbers run from 0 to n - 1; n must be at least 1, or the distribution's
// range is invalid.
RandomSource seeded(std::mt19937 &generator)
{
    return [&generator](int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator); };
}

// Counts by exact home, paying no heed to looks: a board with every part home gives columns *
// rows, and a fresh deal must give 0.
int partsHome(const Board &board)
{
    int home = 0;
    for (int column = 0; column < board.columns(); ++column)
        for (int row = 0; row < board.rows(); ++row)
            home += board.homeOf(Cell {column, row}) == Cell {column, row};
    return home;
}

// Works on its own copy and takes the turns in order, as each one acts on the board the last one
// left. A turn that shifted() refuses leaves the board as it was and goes unnoticed here, so
// solvesEveryDeal checks each turn's fields itself.
Board played(Board board, const std::vector<LineShift> &shifts)
{
    for (const LineShift &shift : shifts)
        board = shifted(board, shift);
    return board;
}

// Lines wrap round, so the shorter way counts: from 0 to 4 in a line of 5 is min(4, 1) = 1 step.
int lineDistance(int from, int to, int length)
{
    const int apart = std::abs(from - to);
    return std::min(apart, length - apart);
}
} // namespace

class TestShiftPuzzle : public QObject {
    Q_OBJECT
private slots:
    void deals_data();
    void deals();
    void solvesEveryDeal_data();
    void solvesEveryDeal();
    void sameSeedSameDeal();
    void turnsALine();
    void refusesWhatIsNoTurn();
    void oddByOddParity_data();
    void oddByOddParity();
    void solvedBoardNeedsNoTurns();
    void lookalikesSolveAnOddBoard();
};

namespace {
// Thirteen sizes by four seeds make 52 rows. The sizes mix odd by odd boards, where half of the
// arrangements cannot be solved, with boards that have an even side, down to lines of two cells.
void addSizes()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("seed");
    const int sizes[][2]
        = {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 4}, {5, 3}, {5, 7}, {4, 7}, {7, 4}, {2, 10}, {10, 2}, {9, 9}, {10, 10}};
    for (const auto &size : sizes)
        for (int seed : {1, 2, 3, 20270104})
            QTest::addRow("%dx%d seed %d", size[0], size[1], seed) << size[0] << size[1] << seed;
}
} // namespace

void TestShiftPuzzle::deals_data()
{
    addSizes();
}

void TestShiftPuzzle::deals()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, seed);
    std::mt19937 generator {std::uint32_t(seed)};
    const Board board = dealShift(columns, rows, seeded(generator));
    QCOMPARE(board.columns(), columns);
    QCOMPARE(board.rows(), rows);
    QVERIFY(isShiftSolvable(board));
    QCOMPARE(partsHome(board), 0);
}

void TestShiftPuzzle::solvesEveryDeal_data()
{
    addSizes();
}

void TestShiftPuzzle::solvesEveryDeal()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, seed);
    std::mt19937 generator {std::uint32_t(seed)};
    const Board board = dealShift(columns, rows, seeded(generator));
    const std::vector<LineShift> shifts = solveShift(board);
    // A deal has no part home, so no turns at all would mean that the solver gave up.
    QVERIFY(!shifts.empty());
    for (const LineShift &shift : shifts) {
        QVERIFY(shift.direction == 1 || shift.direction == -1);
        QVERIFY(shift.index >= 0);
        // A row's index counts rows and a column's counts columns, so the limit changes with the
        // kind of line.
        QVERIFY(shift.index < (shift.line == LineShift::Line::Row ? rows : columns));
    }
    QCOMPARE(partsHome(played(board, shifts)), columns * rows);
    // A row's turn brings at most `columns` parts one column nearer home.
    int across = 0;
    int down = 0;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const Cell home = board.homeOf(Cell {column, row});
            across += lineDistance(home.column, column, columns);
            down += lineDistance(home.row, row, rows);
        }
    }
    // Row turns change only columns and column turns only rows, so the two least counts add up.
    // Each division rounds up: on a 3 x 3 board with across = 4, (4 + 2) / 3 = 2 row turns are
    // needed at the least.
    QVERIFY(int(shifts.size()) >= (across + columns - 1) / columns + (down + rows - 1) / rows);
}

void TestShiftPuzzle::sameSeedSameDeal()
{
    std::mt19937 first(7);
    std::mt19937 second(7);
    // The two deals are compared with each other and not with a fixed board, because the standard
    // leaves open how uniform_int_distribution draws its numbers.
    QCOMPARE(dealShift(6, 5, seeded(first)), dealShift(6, 5, seeded(second)));
}

void TestShiftPuzzle::turnsALine()
{
    const Board solved(3, 2);
    const Board right = shifted(solved, {LineShift::Line::Row, 1, 1});
    // Direction 1 moves parts towards higher columns. The part from (2, 1) runs off the end and
    // comes in at (0, 1), while row 0 stays still.
    QCOMPARE(right.homeOf(Cell {0, 1}), (Cell {2, 1}));
    QCOMPARE(right.homeOf(Cell {1, 1}), (Cell {0, 1}));
    QCOMPARE(right.homeOf(Cell {2, 1}), (Cell {1, 1}));
    QCOMPARE(right.homeOf(Cell {0, 0}), (Cell {0, 0}));
    QCOMPARE(shifted(right, {LineShift::Line::Row, 1, -1}), solved);
    const Board up = shifted(solved, {LineShift::Line::Column, 2, -1});
    QCOMPARE(up.homeOf(Cell {2, 0}), (Cell {2, 1}));
    QCOMPARE(up.homeOf(Cell {2, 1}), (Cell {2, 0}));
    QCOMPARE(up.homeOf(Cell {1, 0}), (Cell {1, 0}));
    // A full round of turns is no change.
    Board round = solved;
    for (int i = 0; i < 3; ++i)
        round = shifted(round, {LineShift::Line::Row, 0, 1});
    QCOMPARE(round, solved);
}

void TestShiftPuzzle::refusesWhatIsNoTurn()
{
    const Board solved(3, 2);
    // The board has rows 0 and 1 and columns 0 to 2, and a direction is 1 or -1. Each call breaks
    // one of these limits and must give back the same board.
    QCOMPARE(shifted(solved, {LineShift::Line::Row, 2, 1}), solved);
    QCOMPARE(shifted(solved, {LineShift::Line::Column, -1, 1}), solved);
    QCOMPARE(shifted(solved, {LineShift::Line::Column, 0, 2}), solved);
    QCOMPARE(shifted(solved, {LineShift::Line::Row, 0, 0}), solved);
}

void TestShiftPuzzle::oddByOddParity_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Turning a line of n parts equals n - 1 exchanges. With both sides odd that is always an even
    // number, so a single exchange can never be undone; on 3 x 4 a column's turn equals 3
    // exchanges, which makes it possible.
    QTest::addColumn<bool>("exchangeSolvable");
    QTest::newRow("3x3") << 3 << 3 << false;
    QTest::newRow("5x7") << 5 << 7 << false;
    QTest::newRow("2x2") << 2 << 2 << true;
    QTest::newRow("3x4") << 3 << 4 << true;
    QTest::newRow("4x3") << 4 << 3 << true;
    QTest::newRow("10x10") << 10 << 10 << true;
}

void TestShiftPuzzle::oddByOddParity()
{
    // Any turns keep a board solvable; one exchange of two parts on top
    // is solvable only where a line has an even length.
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, exchangeSolvable);
    std::mt19937 generator(5);
    Board board(columns, rows);
    for (int step = 0; step < 40; ++step) {
        const bool row = generator() % 2 == 0;
        const int index = int(generator() % std::uint32_t(row ? rows : columns));
        board = shifted(board, {row ? LineShift::Line::Row : LineShift::Line::Column, index, 1});
    }
    QVERIFY(isShiftSolvable(board));
    // Both cells exist even on the 2 x 2 board, the smallest here. One exchange flips the parity
    // whatever the 40 turns did.
    board.swap(Cell {0, 0}, Cell {1, 1});
    QCOMPARE(isShiftSolvable(board), exchangeSolvable);
    const std::vector<LineShift> shifts = solveShift(board);
    QCOMPARE(shifts.empty(), !exchangeSolvable);
    if (exchangeSolvable)
        QCOMPARE(partsHome(played(board, shifts)), columns * rows);
}

void TestShiftPuzzle::solvedBoardNeedsNoTurns()
{
    QVERIFY(solveShift(Board(4, 3)).empty());
    QVERIFY(solveShift(Board()).empty());
}

void TestShiftPuzzle::lookalikesSolveAnOddBoard()
{
    // Two parts that look alike make the other half of a 3 x 3 board's
    // arrangements solvable, with the two exchanged.
    Board board(3, 3);
    // One exchange on a 3 x 3 board leaves odd parity, which turns alone cannot undo.
    board.swap(Cell {0, 0}, Cell {2, 1});
    Looks looks {0, 1, 2, 3, 4, 5, 6, 7, 8};
    looks[8] = 4; // (2, 2) looks like (1, 1)
    board.setLooks(looks);
    // The solvability test asks for exact homes and ignores looks, while the solver may use them.
    // The end is therefore checked with isSolved(): partsHome would miss the two exchanged parts.
    QVERIFY(!isShiftSolvable(board));
    const std::vector<LineShift> shifts = solveShift(board);
    QVERIFY(!shifts.empty());
    QVERIFY(played(board, shifts).isSolved());
}

QTEST_GUILESS_MAIN(TestShiftPuzzle)
#include "tst_shiftpuzzle.moc"
