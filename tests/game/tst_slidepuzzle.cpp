// Slide: every deal can be solved and has no part home, the solvability
// test tells the two halves of the arrangements apart, and every answer the
// solver gives is made of legal slides that end on the solved board.
#include "game/slidepuzzle.h"

#include <QTest>

#include <cstdlib>
#include <random>

namespace {
RandomSource seeded(std::mt19937 &generator)
{
    return [&generator](int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator); };
}

int partsHome(const Board &board)
{
    int home = 0;
    for (int column = 0; column < board.columns(); ++column)
        for (int row = 0; row < board.rows(); ++row)
            home += board.homeOf(Cell {column, row}) == Cell {column, row};
    return home;
}

// Plays `slides` on `board`, failing on the first that is no slide.
Board played(Board board, const std::vector<Cell> &slides)
{
    for (Cell cell : slides) {
        const Cell gap = slideGap(board);
        if (std::abs(cell.column - gap.column) + std::abs(cell.row - gap.row) != 1) {
            qWarning("slide from a cell not beside the gap");
            return Board();
        }
        board = slid(board, cell);
    }
    return board;
}

// The deal's board with the parts of two cells other than the gap's
// exchanged: the other half of the arrangements.
Board withTwoExchanged(Board board)
{
    const Cell gap = slideGap(board);
    std::vector<Cell> others;
    for (int column = 0; column < board.columns() && others.size() < 2; ++column)
        for (int row = 0; row < board.rows() && others.size() < 2; ++row)
            if (Cell {column, row} != gap)
                others.push_back(Cell {column, row});
    board.swap(others[0], others[1]);
    return board;
}
} // namespace

class TestSlidePuzzle : public QObject {
    Q_OBJECT
private slots:
    void deals_data();
    void deals();
    void solvesEveryDeal_data();
    void solvesEveryDeal();
    void sameSeedSameDeal();
    void knownUnsolvableBoard();
    void solvabilityFollowsSlides_data();
    void solvabilityFollowsSlides();
    void solvedBoardNeedsNoSlides();
    void lookalikesSolveTheOtherHalf();
    void slidesOnlyFromBesideTheGap();
};

namespace {
void addSizes()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("seed");
    const int sizes[][2] = {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 4}, {5, 3}, {4, 7}, {7, 4}, {2, 10}, {10, 2}, {10, 10}};
    for (const auto &size : sizes)
        for (int seed : {1, 2, 3, 20270104})
            QTest::addRow("%dx%d seed %d", size[0], size[1], seed) << size[0] << size[1] << seed;
}
} // namespace

void TestSlidePuzzle::deals_data()
{
    addSizes();
}

void TestSlidePuzzle::deals()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, seed);
    std::mt19937 generator {std::uint32_t(seed)};
    const Board board = dealSlide(columns, rows, seeded(generator));
    QCOMPARE(board.columns(), columns);
    QCOMPARE(board.rows(), rows);
    QVERIFY(isSlideSolvable(board));
    QCOMPARE(partsHome(board), 0);
    QVERIFY(!isSlideSolvable(withTwoExchanged(board)));
}

void TestSlidePuzzle::solvesEveryDeal_data()
{
    addSizes();
}

void TestSlidePuzzle::solvesEveryDeal()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, seed);
    std::mt19937 generator {std::uint32_t(seed)};
    const Board board = dealSlide(columns, rows, seeded(generator));
    const std::vector<Cell> slides = solveSlide(board);
    QVERIFY(!slides.empty());
    const Board end = played(board, slides);
    QCOMPARE(partsHome(end), columns * rows);
    // Every part has to travel its distance home, one cell a slide.
    int distances = 0;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const Cell home = board.homeOf(Cell {column, row});
            if (home != Cell {columns - 1, rows - 1})
                distances += std::abs(home.column - column) + std::abs(home.row - row);
        }
    }
    QVERIFY(int(slides.size()) >= distances);
}

void TestSlidePuzzle::sameSeedSameDeal()
{
    std::mt19937 first(7);
    std::mt19937 second(7);
    QCOMPARE(dealSlide(6, 5, seeded(first)), dealSlide(6, 5, seeded(second)));
}

void TestSlidePuzzle::knownUnsolvableBoard()
{
    // The last two parts of a 4 x 4 board exchanged, the gap at home: no
    // slides can put them back.
    Board board(4, 4);
    board.swap(Cell {1, 3}, Cell {2, 3});
    QVERIFY(!isSlideSolvable(board));
    QVERIFY(solveSlide(board).empty());
    // Moving the gap away does not change that.
    board = slid(slid(board, Cell {3, 2}), Cell {2, 2});
    QVERIFY(!isSlideSolvable(board));
    QVERIFY(solveSlide(board).empty());
}

void TestSlidePuzzle::solvabilityFollowsSlides_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("2x2") << 2 << 2;
    QTest::newRow("3x2") << 3 << 2;
    QTest::newRow("3x3") << 3 << 3;
    QTest::newRow("4x5") << 4 << 5;
    QTest::newRow("10x10") << 10 << 10;
}

void TestSlidePuzzle::solvabilityFollowsSlides()
{
    // Whatever slides make of a solved board can be solved; one exchange
    // of two parts more never can.
    QFETCH(int, columns);
    QFETCH(int, rows);
    std::mt19937 generator(11);
    Board board(columns, rows);
    for (int step = 0; step < 500; ++step) {
        const Cell gap = slideGap(board);
        const Cell beside[] = {
            {gap.column - 1, gap.row}, {gap.column + 1, gap.row}, {gap.column, gap.row - 1}, {gap.column, gap.row + 1}};
        const Cell cell = beside[std::uniform_int_distribution<int>(0, 3)(generator)];
        if (!board.contains(cell))
            continue;
        board = slid(board, cell);
        QVERIFY(isSlideSolvable(board));
        QVERIFY(!isSlideSolvable(withTwoExchanged(board)));
    }
    QCOMPARE(partsHome(played(board, solveSlide(board))), columns * rows);
}

void TestSlidePuzzle::solvedBoardNeedsNoSlides()
{
    QVERIFY(solveSlide(Board(3, 3)).empty());
    QVERIFY(isSlideSolvable(Board(3, 3)));
    QCOMPARE(slideGap(Board(3, 3)), (Cell {2, 2}));
    QVERIFY(solveSlide(Board()).empty());
}

void TestSlidePuzzle::lookalikesSolveTheOtherHalf()
{
    // Two parts of a plain patch look alike: a board the gap cannot solve
    // to the exact homes is solved with those two exchanged.
    Board board(3, 3);
    board.swap(Cell {0, 0}, Cell {2, 0});
    Looks looks {0, 1, 2, 3, 4, 5, 6, 7, 8};
    looks[std::size_t(1 * 3 + 1)] = 0; // (1, 1) looks like (0, 0)
    board.setLooks(looks);
    QVERIFY(!isSlideSolvable(board));
    const std::vector<Cell> slides = solveSlide(board);
    QVERIFY(!slides.empty());
    QVERIFY(played(board, slides).isSolved());
}

void TestSlidePuzzle::slidesOnlyFromBesideTheGap()
{
    const Board board(3, 3);
    QCOMPARE(slid(board, Cell {0, 0}), board);
    QCOMPARE(slid(board, Cell {1, 1}), board);
    QCOMPARE(slid(board, Cell {3, 2}), board);
    const Board after = slid(board, Cell {2, 1});
    QCOMPARE(slideGap(after), (Cell {2, 1}));
    QCOMPARE(after.homeOf(Cell {2, 2}), (Cell {2, 1}));
}

QTEST_GUILESS_MAIN(TestSlidePuzzle)
#include "tst_slidepuzzle.moc"
