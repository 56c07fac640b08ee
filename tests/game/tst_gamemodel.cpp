// The game as a value: geometry, counts, the shuffle, picking, moves and their glides,
// the clock, the saved form, and whole seeded games, without any window.
#include "game/board.h"
#include "game/boardgeometry.h"
#include "game/game.h"
#include "game/glidemath.h"
#include "game/kindrules.h"

#include "gamefixture.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>

using std::numbers::pi;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(GameKind)

namespace {
BoardGeometry boardOf(int columns, int rows)
{
    return BoardGeometry {QSize(600, 600), columns, rows};
}

// The cell that holds the part belonging home in `home`.
Cell cellHolding(const Board &board, Cell home)
{
    for (int c = 0; c < board.columns(); ++c)
        for (int r = 0; r < board.rows(); ++r)
            if (board.homeOf(Cell {c, r}) == home)
                return Cell {c, r};
    return Cell {-1, -1};
}

// What the landing of the last move does: a solved board ends the game.
enum class Landing { Arrived, Won };
Landing land(Game &game)
{
    return game.finishIfSolved() ? Landing::Won : Landing::Arrived;
}

// The glide of the swap of `a` and `b` on `game`'s board.
Glide swapGlide(const Game &game, Cell a, Cell b, int durationMs = NormalGlideMs)
{
    return Glide::of(game.board(), Game::swapMove(a, b), game.geometry(), durationMs);
}

// Runs a glide in steps of GlideTickMs until it lands; the steps taken.
int ticksToLand(Glide glide)
{
    int ticks = 1;
    while (!glide.advance(GlideTickMs) && ticks < 1000)
        ++ticks;
    return ticks;
}

// Looks column by column from a picture drawn as text, a letter per look and
// a line per row: {"ab", "aa"} is a 2 x 2 board whose cell (1,0) differs.
Looks looksDrawn(const QStringList &rows)
{
    Looks looks;
    for (int c = 0; c < rows.first().size(); ++c)
        for (const QString &row : rows)
            looks.push_back(row[c].unicode());
    return looks;
}

int lookingHomeCount(const Board &board)
{
    int count = 0;
    for (Cell cell : board.stackingOrder())
        count += board.isHome(cell);
    return count;
}

} // namespace

class TestGameModel : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void partsStayInsidePicture();
    void boardCount_data();
    void boardCount();
    void shuffleDealsEveryPartAwayFromHome();
    void shuffleIsRepeatableFromSeed();
    void shuffleAcceptsHomeOnlyAfterManyDraws();
    void shuffleEndsSafelyWhenGeneratorKeepsMissing();
    void looksDecideHome_data();
    void looksDecideHome();
    void shuffleAvoidsLookingHome_data();
    void shuffleAvoidsLookingHome();
    void looksLearntLaterWinOrDropThePick();
    void directionAngle_data();
    void directionAngle();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void pickRules();
    void dropPick_data();
    void dropPick();
    void adjacentGlideStepsAndSwaps();
    void glidePositionFollowsTime_data();
    void glidePositionFollowsTime();
    void cornerGlideCrossesInTheMiddle();
    void statusAndClock();
    void moveThatSolvesTwoAndTheWin();
    void wholeSeededGamesWinOnce();
    void textFormRoundTrips();
    void textFormRejects_data();
    void textFormRejects();
    void undoAndRedo_data();
    void undoAndRedo();
    void undoOfTheWinningGlideAndNoUndoAfterAWin();
    void historyKeepsTheLatestMoves();
    void hintPointsAtAMisplacedTile_data();
    void hintPointsAtAMisplacedTile();
    void historyAndHintsInTheTextForm();
    void countsStopWhereTheTextFormDoes();
    void kindsPlayTheirSolutionAndReadBack_data();
    void kindsPlayTheirSolutionAndReadBack();
    void slideMovesEveryTileUpToTheGap();
    void shiftTurnsALineRoundItsEnds();
};

void TestGameModel::geometry_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("tileWidth");
    QTest::addColumn<QList<int>>("cellLefts");
    QTest::addColumn<QList<int>>("partLefts");
    QTest::newRow("4 columns") << 4 << 150 << QList<int> {1, 152, 303, 454} << QList<int> {0, 150, 300, 450};
    QTest::newRow("7 columns") << 7 << 85 << QList<int> {1, 87, 174, 261, 347, 434, 521}
                               << QList<int> {0, 85, 171, 257, 342, 428, 514};
    QTest::newRow("10 columns") << 10 << 60 << QList<int> {1, 62, 123, 184, 245, 306, 367, 428, 489, 550}
                                << QList<int> {0, 60, 120, 180, 240, 300, 360, 420, 480, 540};
}

void TestGameModel::geometry()
{
    QFETCH(int, columns);
    QFETCH(int, tileWidth);
    QFETCH(QList<int>, cellLefts);
    QFETCH(QList<int>, partLefts);
    const BoardGeometry g = boardOf(columns, columns);
    QCOMPARE(g.tileSize().width(), tileWidth);
    for (int c = 0; c < columns; ++c) {
        QCOMPARE(g.tileRect(Cell {c, 0}).left(), cellLefts[c]);
        QCOMPARE(g.tileRect(Cell {0, c}).top(), cellLefts[c]);
        QCOMPARE(g.partOrigin(Cell {c, 0}).x(), partLefts[c]);
        QCOMPARE(g.frameRect(Cell {c, 0}), g.tileRect(Cell {c, 0}).adjusted(-1, -1, 1, 1));
    }
}

void TestGameModel::partsStayInsidePicture()
{
    for (int n = MinBoardCount; n <= MaxBoardCount; ++n) {
        const BoardGeometry g {QSize(600, 450), n, n};
        const QRect last = g.partRect(Cell {n - 1, n - 1});
        QVERIFY(QRect(QPoint(), g.area).contains(last));
    }
}

void TestGameModel::boardCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("abc") << "abc" << 2;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("25") << "25" << 10;
    QTest::newRow("1") << "1" << 2;
    QTest::newRow("-3") << "-3" << 2;
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("huge") << "99999999999999999999" << 2;
}

void TestGameModel::boardCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(parseBoardCount(text), count);
}

void TestGameModel::shuffleDealsEveryPartAwayFromHome()
{
    // Over many seeds and sizes: every part dealt once, the stacking order
    // is the order of dealing, and only the very last part may start home.
    for (int seed = 0; seed < 300; ++seed) {
        const int columns = 2 + seed % 9;
        const int rows = 2 + (seed / 9) % 9;
        const Board board = Board::shuffled(columns, rows, seededRandom(std::uint64_t(seed)));
        std::set<Cell> homes(board.homes().begin(), board.homes().end());
        QCOMPARE(int(homes.size()), columns * rows);
        QCOMPARE(int(board.stackingOrder().size()), columns * rows);
        for (Cell cell : board.stackingOrder()) {
            QVERIFY(board.contains(cell));
            if (board.isHome(cell))
                QCOMPARE(board.homeOf(cell), (Cell {columns - 1, rows - 1}));
        }
        // The k-th cell stacked holds the k-th home dealt (column by column).
        for (int k = 0; k < columns * rows; ++k)
            QCOMPARE(board.homeOf(board.stackingOrder()[std::size_t(k)]), (Cell {k / rows, k % rows}));
        QVERIFY(!board.isSolved());
    }
}

void TestGameModel::shuffleIsRepeatableFromSeed()
{
    QCOMPARE(Board::shuffled(7, 5, seededRandom(42)), Board::shuffled(7, 5, seededRandom(42)));
    QVERIFY(Board::shuffled(7, 5, seededRandom(42)) != Board::shuffled(7, 5, seededRandom(43)));
}

void TestGameModel::shuffleAcceptsHomeOnlyAfterManyDraws()
{
    // The first three parts go to (1,0), (0,0) and (0,1) at once, leaving the
    // last part's own home as the only free cell.
    std::vector<int> script {1, 0, /* (1,0) */ 0, 0, /* (0,0) */ 0, 1 /* (0,1) */};
    std::size_t next = 0;
    int lastDraws = 0;
    const RandomSource random = [&](int n) {
        if (next < script.size())
            return script[next++];
        ++lastDraws;
        return n - 1; // always (1,1): the last part's home
    };
    const Board board = Board::shuffled(2, 2, random);
    QVERIFY(board.isHome(Cell {1, 1}));
    QCOMPARE(lastDraws, 2 * (AnyFreeCellAfterDraws + 1));
}

void TestGameModel::shuffleEndsSafelyWhenGeneratorKeepsMissing()
{
    // Always column 0, row 0: the first part lands home after the long wait,
    // every later one finds its cell taken and gives up on drawing.
    long long draws = 0;
    const Board board = Board::shuffled(2, 2, [&draws](int) {
        ++draws;
        return 0;
    });
    std::set<Cell> homes(board.homes().begin(), board.homes().end());
    QCOMPARE(int(homes.size()), 4);
    QCOMPARE(draws, 2LL * (AnyFreeCellAfterDraws + 1) + 3 * 2LL * StopDrawingAfter);
}

void TestGameModel::looksDecideHome_data()
{
    // A 2 x 2 board whose top row looks alike (a band of sky), parts placed
    // as `homes` (column by column), then `first` and `second` swapped.
    QTest::addColumn<QList<Cell>>("homes");
    QTest::addColumn<QList<Cell>>("shownBefore");
    QTest::addColumn<Cell>("first");
    QTest::addColumn<Cell>("second");
    QTest::addColumn<bool>("wins");
    const Cell topLeft {0, 0}, bottomLeft {0, 1}, topRight {1, 0}, bottomRight {1, 1};
    QTest::newRow("sky parts swapped look whole")
        << QList<Cell> {topRight, bottomRight, topLeft, bottomLeft} << QList<Cell> {bottomLeft, bottomRight}
        << bottomLeft << bottomRight << true;
    QTest::newRow("sky part on the ground shows") << QList<Cell> {bottomLeft, topLeft, topRight, bottomRight}
                                                  << QList<Cell> {topLeft, bottomLeft} << topLeft << bottomLeft << true;
    QTest::newRow("a swap that leaves two showing")
        << QList<Cell> {bottomRight, topRight, bottomLeft, topLeft}
        << QList<Cell> {topLeft, bottomLeft, topRight, bottomRight} << topLeft << bottomRight << false;
}

void TestGameModel::looksDecideHome()
{
    QFETCH(QList<Cell>, homes);
    QFETCH(QList<Cell>, shownBefore);
    QFETCH(Cell, first);
    QFETCH(Cell, second);
    QFETCH(bool, wins);
    Game game = gameWithHomes(2, 2, std::vector<Cell>(homes.begin(), homes.end()));
    game.setLooks(looksDrawn({u"ss"_s, u"lr"_s}));
    QCOMPARE(game.board().lookOf(Cell {0, 0}), game.board().lookOf(Cell {1, 0}));
    QList<Cell> shown;
    for (Cell cell : shownCells(game))
        shown << cell;
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, shownBefore);
    QVERIFY(!game.isWon());
    QCOMPARE(game.pick(first), Game::PickResult::FirstPicked);
    QCOMPARE(game.pick(second), Game::PickResult::Moved);
    QCOMPARE(land(game), wins ? Landing::Won : Landing::Arrived);
    QCOMPARE(game.isWon(), wins);
    QCOMPARE(game.board().isSolved(), wins);
}

void TestGameModel::shuffleAvoidsLookingHome_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<bool>("allAlike");
    QTest::newRow("every part different") << QStringList {u"abcd"_s, u"efgh"_s, u"ijkl"_s} << 0 << false;
    QTest::newRow("two halves of a colour each")
        << QStringList {u"aabb"_s, u"aabb"_s, u"aabb"_s, u"aabb"_s} << 0 << false;
    QTest::newRow("a band of sky over a picture") << QStringList {u"sssss"_s, u"abcde"_s, u"fghij"_s} << 0 << false;
    QTest::newRow("half white exactly") << QStringList {u"wwwx"_s, u"wwwy"_s, u"abcd"_s} << 0 << false;
    QTest::newRow("white just past half") << QStringList {u"www"_s, u"wwa"_s, u"bcd"_s} << 1 << false;
    QTest::newRow("a white page, one mark") << QStringList {u"wwww"_s, u"wwxw"_s, u"wwww"_s, u"wwww"_s} << 14 << false;
    QTest::newRow("two sizes of plain") << QStringList {u"wwwwb"_s, u"wwwwb"_s, u"wwwbb"_s, u"gwbbb"_s} << 4 << false;
    QTest::newRow("one colour") << QStringList {u"ccc"_s, u"ccc"_s} << 6 << true;
}

void TestGameModel::shuffleAvoidsLookingHome()
{
    // Over many seeds: every part dealt once, no more parts looking home
    // than must, and the same board from the same seed.
    QFETCH(QStringList, picture);
    QFETCH(int, fewest);
    QFETCH(bool, allAlike);
    const Looks looks = looksDrawn(picture);
    const int columns = int(picture.first().size());
    const int rows = int(picture.size());
    QCOMPARE(Board::fewestLookingHome(looks), fewest);
    QCOMPARE(Board::allLookAlike(looks), allAlike);
    for (int seed = 0; seed < 200; ++seed) {
        const Board board = Board::shuffled(columns, rows, seededRandom(std::uint64_t(seed)), looks);
        std::set<Cell> homes(board.homes().begin(), board.homes().end());
        QCOMPARE(int(homes.size()), columns * rows);
        QCOMPARE(lookingHomeCount(board), fewest);
        QCOMPARE(board.isSolved(), allAlike);
        QCOMPARE(board, Board::shuffled(columns, rows, seededRandom(std::uint64_t(seed)), looks));
    }
    // The deal of a game gives its board the looks.
    const Game game = Game::deal(boardOf(columns, rows), seededRandom(1), looks);
    QCOMPARE(game.board().looks(), looks);
    QCOMPARE(int(shownCells(game).size()), columns * rows - fewest);
}

void TestGameModel::looksLearntLaterWinOrDropThePick()
{
    // A saved game knows no looks; its picture tells them when it resumes.
    Game game = threeTilesLeft();
    QCOMPARE(game.pick(Cell {1, 0}), Game::PickResult::FirstPicked);
    // The parts of (1,0) and (2,1) look alike: the pick stood on a tile
    // that now looks home. The part of (0,2) differs from both.
    Game partly = game;
    partly.setLooks(looksDrawn({u"bac"_s, u"dea"_s, u"ghi"_s}));
    QVERIFY(!partly.isWon());
    QCOMPARE(partly.firstPick(), std::nullopt);
    QVERIFY(!partly.showsTile(Cell {1, 0}));
    QVERIFY(partly.showsTile(Cell {2, 1}) && partly.showsTile(Cell {0, 2}));
    // All three misplaced parts look alike: the picture is whole.
    Game whole = game;
    whole.setLooks(looksDrawn({u"abc"_s, u"dez"_s, u"zhi"_s}));
    QVERIFY(!whole.isWon());
    whole.setLooks(looksDrawn({u"azc"_s, u"dez"_s, u"zhi"_s}));
    QVERIFY(whole.isWon() && !whole.isClockRunning());
    QCOMPARE(whole.pick(Cell {2, 1}), Game::PickResult::Ignored);
    // Looks of the wrong length are every part its own again.
    whole.setLooks(Looks {1, 1});
    QVERIFY(!whole.isWon() && whole.showsTile(Cell {2, 1}));
}

void TestGameModel::directionAngle_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("angle");
    QTest::newRow("zero vector") << 0.0 << 0.0 << pi / 4;
    QTest::newRow("right") << 5.0 << 0.0 << 0.0;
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

void TestGameModel::directionAngle()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, angle);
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

void TestGameModel::roundsHalfToEven_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("r");
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("5.53") << 5.53 << 6;
    QTest::newRow("150.49") << 150.49 << 150;
}

void TestGameModel::roundsHalfToEven()
{
    QFETCH(double, v);
    QFETCH(int, r);
    QCOMPARE(roundHalfEven(v), r);
}

void TestGameModel::pickRules()
{
    // Column 0: (0,1) (0,0); column 1: (1,0) at home, (1,1) at home.
    Game game = gameWithHomes(2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
    QCOMPARE(game.pick(Cell {1, 0}), Game::PickResult::Ignored); // home: no tile there
    QCOMPARE(game.pick(Cell {5, 5}), Game::PickResult::Ignored); // off the board
    QCOMPARE(game.pick(Cell {0, 0}), Game::PickResult::FirstPicked);
    QCOMPARE(game.firstPick(), std::optional<Cell>(Cell {0, 0}));
    QCOMPARE(game.pick(Cell {0, 0}), Game::PickResult::Dropped); // the picked tile again lets it go
    QVERIFY(!game.firstPick());
    QCOMPARE(game.pick(Cell {0, 0}), Game::PickResult::FirstPicked);
    QCOMPARE(game.moves(), 0);
    QCOMPARE(game.pick(Cell {0, 1}), Game::PickResult::Moved);
    QCOMPARE(game.moves(), 1);
    QVERIFY(!game.firstPick());
    QVERIFY(game.isSolved() && !game.isWon());
    // The landing wins: nothing is left to pick.
    QCOMPARE(land(game), Landing::Won);
    QCOMPARE(game.pick(Cell {0, 0}), Game::PickResult::Ignored);
    QVERIFY(!game.firstPick());
    QCOMPARE(Game().pick(Cell {0, 0}), Game::PickResult::Ignored); // no board
}

void TestGameModel::dropPick_data()
{
    QTest::addColumn<bool>("dealt");
    QTest::addColumn<QList<Cell>>("picks");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("no board") << false << QList<Cell> {} << false;
    QTest::newRow("nothing picked") << true << QList<Cell> {} << false;
    QTest::newRow("a first pick") << true << QList<Cell> {{0, 0}} << true;
    QTest::newRow("a move made") << true << QList<Cell> {{0, 0}, {0, 1}} << false;
}

void TestGameModel::dropPick()
{
    QFETCH(bool, dealt);
    QFETCH(QList<Cell>, picks);
    QFETCH(bool, dropped);
    // (0,0) and (0,1) hold each other's parts; the rest are home.
    Game game = dealt ? gameWithHomes(2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}) : Game();
    for (Cell cell : picks)
        game.pick(cell);
    const Game before = game;
    QCOMPARE(game.dropPick(), dropped);
    QVERIFY(!game.firstPick());
    if (!dropped) {
        QVERIFY(game == before);
        return;
    }
    // Only the pick went: no move, and the same tile can be picked afresh,
    // as a first pick again.
    QCOMPARE(game.moves(), 0);
    QVERIFY(game.board() == before.board());
    QCOMPARE(game.pick(picks.first()), Game::PickResult::FirstPicked);
}

void TestGameModel::adjacentGlideStepsAndSwaps()
{
    // Horizontal neighbours of a 4 x 4 board stand 151 pixels apart.
    Game game = Game::deal(boardOf(4, 4), seededRandom(7));
    const Cell a {0, 1}, b {1, 1};
    if (!game.showsTile(a) || !game.showsTile(b))
        QSKIP("this seed left a tile home");
    const Game dealt = game;
    const Cell homeA = game.board().homeOf(a), homeB = game.board().homeOf(b);
    game.pick(a);
    Move move;
    QCOMPARE(game.pick(b, &move), Game::PickResult::Moved);
    // The rules make the move at once, and say which tiles went where.
    QCOMPARE(game.board().homeOf(a), homeB);
    QCOMPARE(game.board().homeOf(b), homeA);
    QCOMPARE(move, (Move {{Travel {a, b, std::nullopt}, Travel {b, a, std::nullopt}}}));
    Glide glide = Glide::of(dealt.board(), move, game.geometry(), NormalGlideMs);
    QCOMPARE(glide.starts, (std::vector<QPoint> {QPoint(1, 152), QPoint(152, 152)}));
    QCOMPARE(glide.ends, (std::vector<QPoint> {QPoint(152, 152), QPoint(1, 152)}));
    QCOMPARE(glide.partOf(0), homeA);
    QCOMPARE(glide.partOf(1), homeB);
    QVERIFY(!glide.advance(GlideTickMs));
    QCOMPARE(glide.position(0), QPoint(6, 152)); // 1 + 4.53
    QCOMPARE(glide.position(1), QPoint(147, 152)); // 152 - 4.53
    QCOMPARE(ticksToLand(swapGlide(dealt, a, b)), 34); // 33 steps, then the snap
}
void TestGameModel::glidePositionFollowsTime_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<QList<int>>("steps"); // milliseconds of each advance
    QTest::addColumn<bool>("landed");
    QTest::addColumn<QPoint>("positionA");
    QTest::addColumn<QPoint>("positionB");
    // Side by side, 151 pixels apart: A from 1,152 to the right, B back.
    QTest::newRow("start") << NormalGlideMs << QList<int> {0} << false << QPoint(1, 152) << QPoint(152, 152);
    QTest::newRow("clock going back") << NormalGlideMs << QList<int> {-50} << false << QPoint(1, 152)
                                      << QPoint(152, 152);
    QTest::newRow("one tick, 4.53 pixels")
        << NormalGlideMs << QList<int> {30} << false << QPoint(6, 152) << QPoint(147, 152);
    QTest::newRow("middle, halves to even")
        << NormalGlideMs << QList<int> {500} << false << QPoint(76, 152) << QPoint(76, 152);
    QTest::newRow("middle in uneven frames")
        << NormalGlideMs << QList<int> {16, 17, 400, 67} << false << QPoint(76, 152) << QPoint(76, 152);
    QTest::newRow("quick middle") << QuickGlideMs << QList<int> {125} << false << QPoint(76, 152) << QPoint(76, 152);
    QTest::newRow("a quick glide's time, normal")
        << NormalGlideMs << QList<int> {250} << false << QPoint(39, 152) << QPoint(114, 152);
    QTest::newRow("just before the end") << NormalGlideMs << QList<int> {999} << false << QPoint(152, 152)
                                         << QPoint(1, 152);
    QTest::newRow("end") << NormalGlideMs << QList<int> {1000} << true << QPoint() << QPoint();
    QTest::newRow("quick end") << QuickGlideMs << QList<int> {100, 150} << true << QPoint() << QPoint();
    QTest::newRow("past the end") << NormalGlideMs << QList<int> {900, std::numeric_limits<int>::max()} << true
                                  << QPoint() << QPoint();
}

void TestGameModel::glidePositionFollowsTime()
{
    QFETCH(int, duration);
    QFETCH(QList<int>, steps);
    QFETCH(bool, landed);
    QFETCH(QPoint, positionA);
    QFETCH(QPoint, positionB);
    const Game game = Game::deal(boardOf(4, 4), seededRandom(7));
    const Cell a {0, 1}, b {1, 1};
    Glide glide = swapGlide(game, a, b, duration);
    bool arrived = false;
    for (int step : steps)
        arrived = glide.advance(step);
    QCOMPARE(arrived, landed);
    if (!landed) {
        QCOMPARE(glide.position(0), positionA);
        QCOMPARE(glide.position(1), positionB);
    }
}
void TestGameModel::cornerGlideCrossesInTheMiddle()
{
    const Game game = Game::deal(boardOf(4, 4), seededRandom(11));
    Glide glide = swapGlide(game, Cell {0, 0}, Cell {3, 3});
    glide.advance(GlideTickMs);
    // Along the diagonal: as far down as across.
    const QPoint moved = glide.position(0) - glide.starts[0];
    QVERIFY(moved.x() > 0);
    QCOMPARE(moved.y(), moved.x());
    for (int k = 1; k < 17; ++k)
        glide.advance(GlideTickMs);
    QVERIFY(glide.position(0).x() > glide.position(1).x());
    QCOMPARE(glide.elapsedMs, 17 * GlideTickMs);
}
void TestGameModel::statusAndClock()
{
    Game stopped;
    stopped.tickClock(); // no board: the clock stands still
    QCOMPARE(stopped.seconds(), 0);
    QVERIFY(!stopped.isClockRunning());

    Game game = Game::deal(boardOf(3, 3), seededRandom(5));
    QCOMPARE(game.moves(), 0);
    QCOMPARE(game.seconds(), 0);
    QVERIFY(game.isClockRunning());
    const Cell first = game.showsTile(Cell {0, 0}) ? Cell {0, 0} : Cell {0, 1};
    const Cell second = game.showsTile(Cell {2, 0}) ? Cell {2, 0} : Cell {2, 1};
    QCOMPARE(game.pick(first), Game::PickResult::FirstPicked);
    QCOMPARE(game.moves(), 0); // a first pick is no move
    QCOMPARE(game.pick(second), Game::PickResult::Moved);
    QCOMPARE(game.moves(), 1); // the move counts as it is made
    game.tickClock();
    game.tickClock();
    QCOMPARE(game.seconds(), 2);
    QCOMPARE(game.moves(), 1);
}

void TestGameModel::moveThatSolvesTwoAndTheWin()
{
    // Two parts swapped, everything else home: one move puts both home and wins.
    Game game = gameWithHomes(2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    QVERIFY(game.showsTile(Cell {0, 1}) && game.showsTile(Cell {1, 0}));
    QVERIFY(!game.showsTile(Cell {0, 0}));
    game.pick(Cell {0, 1});
    game.pick(Cell {1, 0});
    QCOMPARE(land(game), Landing::Won);
    QVERIFY(game.isWon() && game.board().isSolved());
    QVERIFY(!game.isClockRunning());
    game.tickClock();
    QCOMPARE(game.seconds(), 0);
    QCOMPARE(game.pick(Cell {0, 1}), Game::PickResult::Ignored); // nothing left to pick
    QCOMPARE(game.moves(), 1);
}

void TestGameModel::wholeSeededGamesWinOnce()
{
    // Every size, several seeds: put each part home in turn through picks
    // and glides; exactly one win, at the end, after one move per swap.
    for (int columns = MinBoardCount; columns <= MaxBoardCount; ++columns) {
        for (int rows = MinBoardCount; rows <= MaxBoardCount; rows += 3) {
            Game game = Game::deal(boardOf(columns, rows), seededRandom(std::uint64_t(columns * 100 + rows)));
            int wins = 0, moves = 0;
            for (int c = 0; c < columns; ++c) {
                for (int r = 0; r < rows; ++r) {
                    const Cell target {c, r};
                    if (!game.showsTile(target))
                        continue;
                    QCOMPARE(game.pick(target), Game::PickResult::FirstPicked);
                    QCOMPARE(game.pick(cellHolding(game.board(), target)), Game::PickResult::Moved);
                    ++moves;
                    if (land(game) == Landing::Won)
                        ++wins;
                    QVERIFY(game.board().isHome(target));
                }
            }
            QCOMPARE(wins, 1);
            QVERIFY(game.isWon());
            QCOMPARE(game.moves(), moves);
        }
    }
}

void TestGameModel::textFormRoundTrips()
{
    Game game = Game::deal(boardOf(7, 5), seededRandom(3));
    QCOMPARE(Game::fromText(game.toText()), std::optional<Game>(game));
    // Picked, then moved, then counted.
    Cell first, second;
    int found = 0;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell) && found < 2)
            (found++ == 0 ? first : second) = cell;
    game.pick(first);
    QCOMPARE(Game::fromText(game.toText()), std::optional<Game>(game));
    game.pick(second);
    game.tickClock();
    const auto back = Game::fromText(game.toText());
    QCOMPARE(back, std::optional<Game>(game));
    QCOMPARE(Game::fromText(Game().toText()).has_value(), false); // no board: nothing to save
    // A glide in flight, as saved once (timed, or in steps of 30 ms from
    // before glides were timed), reads back landed: here, as the win.
    const QString unsolved = gameTextWithHomes(2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
    for (const char *glide : {"glide 0,0 0,1 12", "glide 0,0 0,1 360 1000"}) {
        const auto landed = Game::fromText(QString(unsolved).replace(u"glide none"_s, QLatin1String(glide)));
        QVERIFY2(landed, glide);
        QVERIFY(landed->isWon());
        QVERIFY(!landed->toText().contains(u"\nglide"_s));
    }
}

void TestGameModel::textFormRejects_data()
{
    QTest::addColumn<QString>("text");
    const QString good = gameWithHomes(2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}).toText();
    // The form before kinds, with a glide line.
    const QString swapOnly
        = gameTextWithHomes(2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}).replace(u"tilvaro-game 1"_s, u"tilvaro-game 2"_s)
        + u"hints 0\nhistory none\nredo none\n"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("later version") << QString(good).replace(
        QStringLiteral("tilvaro-game 3"), QStringLiteral("tilvaro-game 4"));
    QTest::newRow("first version with history")
        << QString(good).replace(QStringLiteral("tilvaro-game 3"), QStringLiteral("tilvaro-game 1"));
    QTest::newRow("unknown kind") << QString(good).replace(u"kind swap"_s, u"kind spin"_s);
    QTest::newRow("kind in capitals") << QString(good).replace(u"kind swap"_s, u"kind Swap"_s);
    QTest::newRow("record neither yes nor no") << QString(good).replace(u"record yes"_s, u"record maybe"_s);
    QTest::newRow("deal not a shuffle") << QString(good).replace(u"dealt none"_s, u"dealt 0,1 0,1 1,0 1,1"_s);
    // Slide's gap is the part of (1,1), standing at (1,1): a slide from
    // (0,0) can't be taken back from there.
    QTest::newRow("slide that can't be undone") << QString(good)
                                                       .replace(u"kind swap"_s, u"kind slide"_s)
                                                       .replace(u"moves 0"_s, u"moves 1"_s)
                                                       .replace(u"history none"_s, u"history 0,0-0,1"_s);
    QTest::newRow("turns of a game of another kind")
        << QString(good).replace(u"kind swap"_s, u"kind shift"_s).replace(u"\ndealt"_s, u"\nturned 0 0 1 0\ndealt"_s);
    QTest::newRow("a turn of five quarters") << QString(good).replace(u"\ndealt"_s, u"\nturned 0 0 5 0\ndealt"_s);
    QTest::newRow("turns of too few cells") << QString(good).replace(u"\ndealt"_s, u"\nturned 0 1\ndealt"_s);
    QTest::newRow("a turn in the history of a game that doesn't turn")
        << QString(good).replace(u"moves 0"_s, u"moves 1"_s).replace(u"history none"_s, u"history 0,0+1"_s);
    QTest::newRow("pick in a game of another kind")
        << QString(good).replace(u"kind swap"_s, u"kind shift"_s).replace(u"pick none"_s, u"pick 0,0"_s);
    QTest::newRow("glide in the current form") << QString(good).replace(u"pick none\n"_s, u"pick none\nglide none\n"_s);
    QTest::newRow("current version without history") << QString(good).left(good.indexOf(QLatin1String("hints ")));
    QTest::newRow("history of one cell") << QString(good).replace(
        QStringLiteral("history none"), QStringLiteral("history 0,0-0,0"));
    QTest::newRow("history off the board")
        << QString(good).replace(QStringLiteral("history none"), QStringLiteral("history 0,0-2,0"));
    QTest::newRow("history longer than the moves")
        << QString(good).replace(QStringLiteral("history none"), QStringLiteral("history 0,0-0,1"));
    QTest::newRow("empty history") << QString(good).replace(QStringLiteral("history none"), QStringLiteral("history "));
    QTest::newRow("redo of three cells") << QString(good).replace(
        QStringLiteral("redo none"), QStringLiteral("redo 0,0-0,1-1,1"));
    QTest::newRow("negative hints") << QString(good).replace(QStringLiteral("hints 0"), QStringLiteral("hints -1"));
    QTest::newRow("board too large") << QString(good).replace(
        QStringLiteral("board 2 2"), QStringLiteral("board 11 2"));
    QTest::newRow("negative area") << QString(good).replace(
        QStringLiteral("area 600 600"), QStringLiteral("area -5 600"));
    QTest::newRow("huge area") << QString(good).replace(
        QStringLiteral("area 600 600"), QStringLiteral("area 99999999 600"));
    QTest::newRow("part twice") << QString(good).replace(
        QStringLiteral("homes 0,1 0,0"), QStringLiteral("homes 0,1 0,1"));
    QTest::newRow("cell off board") << QString(good).replace(QStringLiteral("homes 0,1"), QStringLiteral("homes 5,1"));
    QTest::newRow("missing part") << QString(good).replace(
        QStringLiteral(" 1,1\nstacking"), QStringLiteral("\nstacking"));
    QTest::newRow("pick on home cell") << QString(good).replace(
        QStringLiteral("pick none"), QStringLiteral("pick 1,0"));
    QTest::newRow("glide onto itself") << QString(swapOnly).replace(
        QStringLiteral("glide none"), QStringLiteral("glide 0,0 0,0 1"));
    QTest::newRow("glide past its end") << QString(swapOnly).replace(
        QStringLiteral("glide none"), QStringLiteral("glide 0,0 0,1 1000 1000"));
    QTest::newRow("glide of no time") << QString(swapOnly).replace(
        QStringLiteral("glide none"), QStringLiteral("glide 0,0 0,1 0 0"));
    QTest::newRow("steps past a glide's end")
        << QString(swapOnly).replace(QStringLiteral("glide none"), QStringLiteral("glide 0,0 0,1 34"));
    QTest::newRow("negative moves") << QString(good).replace(QStringLiteral("moves 0"), QStringLiteral("moves -1"));
    QTest::newRow("junk at end") << good + QStringLiteral("extra\n");
    QTest::newRow("fields swapped") << QString(good).replace(
        QStringLiteral("moves 0\nseconds 0"), QStringLiteral("seconds 0\nmoves 0"));
}

void TestGameModel::textFormRejects()
{
    QFETCH(QString, text);
    QString error;
    QVERIFY(!Game::fromText(text, &error).has_value());
    QVERIFY(!error.isEmpty());
}

void TestGameModel::undoAndRedo_data()
{
    // m: a move of the first two tiles shown, in stacking order; u: undo;
    // r: redo; p: a first pick; l: the move is seen to land. The last undo
    // or redo says whether it did anything.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("lastDid");
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("historyLength");
    QTest::addColumn<int>("redoLength");
    QTest::newRow("undo of nothing") << "u" << false << 0 << 0 << 0;
    QTest::newRow("redo of nothing") << "m l r" << false << 1 << 1 << 0;
    QTest::newRow("undo a move") << "m l u l" << true << 0 << 0 << 1;
    QTest::newRow("undo, then redo") << "m l u l r l" << true << 1 << 1 << 0;
    QTest::newRow("back to the deal") << "m l m l m l u l u l u l" << true << 0 << 0 << 3;
    QTest::newRow("undo past the deal") << "m l m l u l u l u" << false << 0 << 0 << 2;
    QTest::newRow("redo all, then once more") << "m l m l u l u l r l r l r" << false << 2 << 2 << 0;
    QTest::newRow("a new move drops the redo list") << "m l m l u l u l m l" << true << 1 << 1 << 0;
    QTest::newRow("undo lets a first pick go") << "m l p u l" << true << 0 << 0 << 1;
}

void TestGameModel::undoAndRedo()
{
    QFETCH(QString, script);
    QFETCH(bool, lastDid);
    QFETCH(int, moves);
    QFETCH(int, historyLength);
    QFETCH(int, redoLength);
    const Game dealt = Game::deal(boardOf(4, 3), seededRandom(21));
    Game game = dealt;
    bool did = true;
    for (const QString &op : script.split(QLatin1Char(' '))) {
        const std::vector<Cell> shown = shownCells(game);
        if (op == QLatin1String("m")) {
            QCOMPARE(game.pick(shown[0]), Game::PickResult::FirstPicked);
            QCOMPARE(game.pick(shown[1]), Game::PickResult::Moved);
        } else if (op == QLatin1String("p")) {
            QCOMPARE(game.pick(shown[0]), Game::PickResult::FirstPicked);
        } else if (op == QLatin1String("u")) {
            QCOMPARE(game.canUndo(), !game.history().empty());
            did = game.undo().has_value();
        } else if (op == QLatin1String("r")) {
            QCOMPARE(game.canRedo(), !game.redoList().empty());
            did = game.redo().has_value();
        } else if (op == QLatin1String("l")) {
            land(game);
        }
    }
    QCOMPARE(did, lastDid);
    QVERIFY(!game.firstPick());
    QCOMPARE(game.moves(), moves);
    QCOMPARE(int(game.history().size()), historyLength);
    QCOMPARE(int(game.redoList().size()), redoLength);
    // The board is the deal with the history's swaps made in turn, and
    // making the redo list's, latest first, gives the board before the undos.
    Board expected = dealt.board();
    for (const Swap &swap : game.history())
        expected.swap(swap.a, swap.b);
    QVERIFY(landed(game).board() == expected);
    Game redone = landed(game);
    while (redone.redo())
        redone = landed(redone);
    QCOMPARE(redone.moves(), moves + redoLength);
    QVERIFY(redone.redoList().empty());
}

void TestGameModel::undoOfTheWinningGlideAndNoUndoAfterAWin()
{
    // Two parts swapped, everything else home: one move wins.
    const Game twoLeft = gameWithHomes(2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    Game game = twoLeft;
    game.pick(Cell {0, 1});
    game.pick(Cell {1, 0});
    // Taken back before it was seen to land: no win on the way, and the
    // move that takes it back says so.
    QVERIFY(game.isSolved());
    QCOMPARE(game.undo(), std::optional(Game::swapMove(Cell {1, 0}, Cell {0, 1})));
    QCOMPARE(land(game), Landing::Arrived);
    QVERIFY(game.board() == twoLeft.board());
    // Made again, it wins, and then nothing is taken back.
    QCOMPARE(game.redo(), std::optional(Game::swapMove(Cell {0, 1}, Cell {1, 0})));
    QCOMPARE(land(game), Landing::Won);
    QVERIFY(!game.canUndo() && !game.canRedo());
    const Game won = game;
    QVERIFY(!game.undo());
    QVERIFY(game == won);
    QVERIFY(!game.hint());
}
void TestGameModel::historyKeepsTheLatestMoves()
{
    // The same two tiles swapped back and forth, past what is kept; neither
    // swap puts a tile home.
    Game game = Game::deal(boardOf(4, 3), seededRandom(21));
    const std::vector<Cell> shown = shownCells(game);
    const Cell a = shown[0];
    Cell b = shown[1];
    for (Cell cell : shown)
        if (cell != a && game.board().homeOf(cell) != a && game.board().homeOf(a) != cell)
            b = cell;
    for (int move = 0; move <= MaxHistory; ++move) {
        game.pick(a);
        game.pick(b);
        land(game);
    }
    QCOMPARE(game.moves(), MaxHistory + 1);
    QCOMPARE(int(game.history().size()), MaxHistory);
    int undone = 0;
    while (game.undo()) {
        land(game);
        ++undone;
    }
    QCOMPARE(undone, MaxHistory);
    QCOMPARE(game.moves(), 1); // the oldest move stays counted
    // The form holds it all and reads back.
    QCOMPARE(Game::fromText(game.toText()), std::optional<Game>(game));
}

void TestGameModel::hintPointsAtAMisplacedTile_data()
{
    QTest::addColumn<QList<Cell>>("picks");
    QTest::addColumn<Cell>("tile");
    QTest::addColumn<Cell>("home");
    // threeTilesLeft(): (1,0) holds the part of (2,1), (2,1) that of (0,2),
    // (0,2) that of (1,0). Reading order: (1,0) first.
    QTest::newRow("first in reading order") << QList<Cell> {} << Cell {1, 0} << Cell {2, 1};
    QTest::newRow("the picked tile") << QList<Cell> {{0, 2}} << Cell {0, 2} << Cell {1, 0};
    // The swap puts (1,0) home.
    QTest::newRow("the board as the glide will leave it") << QList<Cell> {{1, 0}, {0, 2}} << Cell {2, 1} << Cell {0, 2};
}

void TestGameModel::hintPointsAtAMisplacedTile()
{
    QFETCH(QList<Cell>, picks);
    QFETCH(Cell, tile);
    QFETCH(Cell, home);
    Game game = threeTilesLeft();
    for (Cell cell : picks)
        game.pick(cell);
    const Game before = game;
    QCOMPARE(game.hint(), std::optional<Hint>(Hint {tile, home}));
    QVERIFY(game == before); // looking is free
    QCOMPARE(game.takeHint(), std::optional<Hint>(Hint {tile, home}));
    QCOMPARE(game.hints(), 1);
    QCOMPARE(landed(game).board().homeOf(tile), home);
    QVERIFY(!Game().takeHint());
}

void TestGameModel::historyAndHintsInTheTextForm()
{
    Game game = Game::deal(boardOf(5, 4), seededRandom(9));
    for (int move = 0; move < 3; ++move) {
        const std::vector<Cell> shown = shownCells(game);
        game.pick(shown[0]);
        game.pick(shown[2]);
        land(game);
    }
    game.undo();
    land(game);
    game.takeHint();
    game.takeHint();
    const QString text = game.toText();
    QVERIFY(text.startsWith(QLatin1String("tilvaro-game 3\nkind swap\n")));
    QVERIFY(text.contains(QLatin1String("\nhints 2\nhistory ")));
    QCOMPARE(Game::fromText(text), std::optional<Game>(game));
    // Undone after reading back, as before.
    Game resumed = *Game::fromText(text);
    QVERIFY(resumed.undo() && game.undo());
    QCOMPARE(landed(resumed), landed(game));
    // A save of the first version resumes with no history and no hints.
    const Game old = gameFromText(gameTextWithHomes(2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, 7, 30));
    QVERIFY(old.history().empty() && old.redoList().empty());
    QCOMPARE(old.hints(), 0);
    QCOMPARE(old.moves(), 7);
    QVERIFY(!old.canUndo());
}

void TestGameModel::countsStopWhereTheTextFormDoes()
{
    // A game one short of the largest count the saved form reads, hints too.
    QString text = Game::deal(boardOf(5, 5), seededRandom(4)).toText();
    for (const char *count : {"moves", "seconds", "hints"})
        text.replace(QStringLiteral("\n%1 0\n").arg(QLatin1String(count)),
            QStringLiteral("\n%1 %2\n").arg(QLatin1String(count)).arg(MaxGameCount - 1));
    Game game = gameFromText(text);
    QCOMPARE(game.hints(), MaxGameCount - 1);
    // Two moves, two seconds and two hints more: each stops at the largest.
    for (int round = 0; round < 2; ++round) {
        const std::vector<Cell> shown = shownCells(game);
        game.pick(shown[0]);
        game.pick(shown[1]);
        land(game);
        QVERIFY(!game.isWon());
        game.tickClock();
        QVERIFY(game.takeHint());
    }
    QCOMPARE(game.moves(), MaxGameCount);
    QCOMPARE(game.seconds(), MaxGameCount);
    QCOMPARE(game.hints(), MaxGameCount);
    // And the game still reads back: it resumes at the next start.
    QCOMPARE(Game::fromText(game.toText()), std::optional<Game>(game));
    // Undo counts down from there, redo back up to it.
    QVERIFY(game.undo());
    land(game);
    QCOMPARE(game.moves(), MaxGameCount - 1);
    QVERIFY(game.redo());
    land(game);
    QCOMPARE(game.moves(), MaxGameCount);
}

QTEST_GUILESS_MAIN(TestGameModel)
#include "tst_gamemodel.moc"

void TestGameModel::kindsPlayTheirSolutionAndReadBack_data()
{
    QTest::addColumn<GameKind>("kind");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("turned");
    for (GameKind kind : AllGameKinds)
        for (const auto &[columns, rows] : {std::pair {2, 2}, std::pair {3, 5}, std::pair {10, 10}})
            QTest::addRow("%s %d x %d", qPrintable(gameKindName(kind)), columns, rows)
                << kind << columns << rows << false;
    for (const auto &[columns, rows] : {std::pair {2, 2}, std::pair {3, 5}, std::pair {10, 10}})
        QTest::addRow("swap, turned, %d x %d", columns, rows) << GameKind::Swap << columns << rows << true;
}

void TestGameModel::kindsPlayTheirSolutionAndReadBack()
{
    QFETCH(GameKind, kind);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, turned);
    const Game dealt
        = Game::deal(kind, boardOf(columns, rows), seededRandom(std::uint64_t(columns * 31 + rows)), {}, turned);
    QCOMPARE(dealt.kind(), kind);
    QCOMPARE(dealt.turnsTiles(), turned);
    // Turned, every tile is dealt turned: none is upright.
    if (turned)
        for (Cell cell : dealt.board().stackingOrder())
            QVERIFY(dealt.board().turnOf(cell) != 0);
    QVERIFY(dealt.countsForRecords());
    QCOMPARE(Game::fromText(dealt.toText()), std::optional<Game>(dealt));
    Game game = dealt;
    const std::vector<Step> plan = game.solution();
    QVERIFY(!plan.empty());
    for (std::size_t k = 0; k < plan.size(); ++k) {
        QVERIFY(!game.isSolved());
        QVERIFY(game.play(plan[k]));
        // Mid-way, the text holds the kind, the deal and the history, and
        // undo and redo go back and forth through it.
        if (k == plan.size() / 2) {
            const std::optional<Game> back = Game::fromText(game.toText());
            QCOMPARE(back, std::optional<Game>(game));
            Game undone = *back;
            QVERIFY(undone.undo() && undone.redo());
            QVERIFY(undone.board() == game.board());
        }
    }
    QVERIFY(game.isSolved() && game.finishIfSolved());
    QCOMPARE(game.moves(), int(plan.size()));
    // Undone all the way, it is the deal again; a restart is too, afresh.
    Game rewound = game;
    rewound = *Game::fromText(rewound.toText());
    QVERIFY(!rewound.canUndo()); // won: nothing to take back
    std::optional<Game> again = game.restarted();
    QVERIFY(again);
    QVERIFY(again->board() == dealt.board());
    QCOMPARE(again->moves(), 0);
    QVERIFY(again->history().empty());
}

void TestGameModel::slideMovesEveryTileUpToTheGap()
{
    // 3 x 3, the gap (the part of (2,2)) at (0,1); the rest in a known order.
    Game game
        = gameFromText(gameTextWithHomes(3, 3, {{0, 1}, {2, 2}, {0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {0, 2}})
                           .replace(u"tilvaro-game 1"_s, u"tilvaro-game 2"_s)
            + u"hints 0\nhistory none\nredo none\n"_s);
    QString text = game.toText().replace(u"kind swap"_s, u"kind slide"_s);
    const std::optional<Game> read = Game::fromText(text);
    QVERIFY(read);
    game = *read;
    QCOMPARE(game.emptyCellOf(game.board()), std::optional(Cell {0, 1}));
    QVERIFY(!game.showsTile(Cell {0, 1}));
    const Board before = game.board();
    // Not in the gap's row or column, nor the gap itself: nothing.
    QCOMPARE(game.pick(Cell {1, 0}), Game::PickResult::Ignored);
    QCOMPARE(game.pick(Cell {0, 1}), Game::PickResult::Ignored);
    // Two cells along the row: both tiles slide one cell, one move.
    Move move;
    QCOMPARE(game.pick(Cell {2, 1}, &move), Game::PickResult::Moved);
    QCOMPARE(game.moves(), 1);
    QCOMPARE(game.board().homeOf(Cell {0, 1}), before.homeOf(Cell {1, 1}));
    QCOMPARE(game.board().homeOf(Cell {1, 1}), before.homeOf(Cell {2, 1}));
    QCOMPARE(game.emptyCellOf(game.board()), std::optional(Cell {2, 1}));
    QCOMPARE(move.travels.size(), std::size_t(2));
    // The arrow pushes the tile beside the gap into it: Up takes the one below.
    QCOMPARE(game.push(Cell {}, 0, -1), Game::PickResult::Moved);
    QCOMPARE(game.emptyCellOf(game.board()), std::optional(Cell {2, 2}));
    QCOMPARE(game.push(Cell {}, 0, -1), Game::PickResult::Ignored); // nothing below the bottom row
    QVERIFY(game.undo() && game.undo());
    QVERIFY(game.board() == before);
    QCOMPARE(game.moves(), 0);
}

void TestGameModel::shiftTurnsALineRoundItsEnds()
{
    Game game = Game::deal(GameKind::Shift, boardOf(4, 3), seededRandom(5), {});
    const Board before = game.board();
    QVERIFY(game.showsTile(Cell {0, 0}));
    // Picks alone move nothing; a drag along row 1 to the right turns it.
    QCOMPARE(game.pick(Cell {0, 0}), Game::PickResult::Ignored);
    QCOMPARE(game.drag(Cell {1, 0}, Cell {2, 1}), Game::PickResult::Ignored); // not along a line
    Move move;
    QCOMPARE(game.drag(Cell {2, 1}, Cell {3, 1}, &move), Game::PickResult::Moved);
    for (int column = 0; column < 4; ++column)
        QCOMPARE(game.board().homeOf(Cell {(column + 1) % 4, 1}), before.homeOf(Cell {column, 1}));
    // The tile leaving the right end is seen going out and coming in at the left.
    QCOMPARE(move.travels.size(), std::size_t(5));
    const auto entering = std::find_if(
        move.travels.begin(), move.travels.end(), [](const Travel &travel) { return travel.part.has_value(); });
    QVERIFY(entering != move.travels.end());
    QCOMPARE(entering->from, (Cell {-1, 1}));
    QCOMPARE(entering->to, (Cell {0, 1}));
    QCOMPARE(*entering->part, before.homeOf(Cell {3, 1}));
    // Shift with Up on (3,2): column 3 turns up.
    QCOMPARE(game.push(Cell {3, 2}, 0, -1), Game::PickResult::Moved);
    QCOMPARE(game.board().homeOf(Cell {3, 2}), before.homeOf(Cell {3, 0}));
    QVERIFY(game.undo() && game.undo());
    QVERIFY(game.board() == before);
}
