// Long play: many seeded games played to the win, through the model on every
// board size and, for a sample of them, through the real window with quits
// and resumes, picture loads and new games in the middle of glides. Every
// game must keep all its tiles, count one move per swap and announce its win
// exactly once, and resident memory must not climb from game to game.
//
//   TILVARO_SOAK_GAMES=n          games through the model (default 40)
//   TILVARO_SOAK_WINDOW_GAMES=n   games through the window (default n / 10, at least 4)
//   TILVARO_SOAK_SEED=n           the seed of the first game of each kind; each
//                                 game after it takes the next
// A game's seed decides its board size and every move, so a failing game is
// played again alone with its seed and one game of its kind.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardtexts.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "game/board.h"
#include "game/game.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "procmem.h"
#include "startup/versioninfo.h"
#include "userdata/bestresults.h"
#include "userdata/rememberedchoices.h"
#include "userdata/savedgame.h"
#include "windowparts.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' allocator interface, whose header g++ does not ship.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
constexpr int DefaultModelGames = 40;
constexpr int DefaultSeed = 20261214;
// A glide arrives on its 34th tick, however far apart the tiles are.
constexpr int GlideTicks = 34;
// Far more actions than the longest game needs: the player's useful moves
// alone finish a 10 x 10 board in under a hundred.
constexpr int MaxActions = 20000;
// Memory is judged only on runs this long, after the first tenth of the
// games has filled Qt's caches and the allocator's pools.
constexpr int GamesToJudgeMemory = 200;
// What resident memory may grow by after that. Far above what caches and
// pools still settle by, far below what a game's worth of board, picture or
// window left behind each time would add over hundreds of games.
constexpr long MaxGrowthKiB = 48 * 1024;
// The heap in use must stay flatter still: it sees what the program holds,
// not what the allocator keeps, so growth that LeakSanitizer misses (things
// still pointed to, piling up game after game) shows here first.
constexpr long MaxHeapGrowthKiB = 8 * 1024;

// The heap the program holds right now, without what the allocator keeps
// for itself (under ASan: its quarantine and the allocation stacks it
// records, which grow with every new path through the code and are never
// given back).
long heapInUseKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024); // large blocks, pictures among them, are mapped apart
#endif
}

// "resident 37848 KiB, heap in use 5120 KiB"
QByteArray memoryText(long residentKiB)
{
    return QStringLiteral("resident %1 KiB, heap in use %2 KiB").arg(residentKiB).arg(heapInUseKiB()).toUtf8();
}

int countFromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n >= 0 ? n : fallback;
}

// The player's dice: every decision of one game comes from its seed.
class Dice {
public:
    explicit Dice(std::uint64_t seed)
        : m_engine(seed)
    {
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> T oneOf(const std::vector<T> &items) { return items[std::size_t(below(int(items.size())))]; }
    RandomSource source()
    {
        return [this](int n) { return below(n); };
    }

private:
    std::mt19937_64 m_engine;
};

// Every board the game deals: 2 to 10 columns by 2 to 10 rows.
std::vector<BoardSize> allBoardSizes()
{
    std::vector<BoardSize> sizes;
    for (int columns = MinBoardCount; columns <= MaxBoardCount; ++columns)
        for (int rows = MinBoardCount; rows <= MaxBoardCount; ++rows)
            sizes.push_back({columns, rows});
    return sizes;
}

std::vector<Cell> cellsWhere(const Game &game, bool tileShown)
{
    std::vector<Cell> cells;
    for (int c = 0; c < game.board().columns(); ++c)
        for (int r = 0; r < game.board().rows(); ++r)
            if (game.showsTile(Cell {c, r}) == tileShown)
                cells.push_back(Cell {c, r});
    return cells;
}

std::vector<Cell> tilesShown(const Game &game)
{
    return cellsWhere(game, true);
}

std::vector<Cell> cellsAtHome(const Game &game)
{
    return cellsWhere(game, false);
}

// True when every part of the board stands in exactly one cell.
bool keepsEveryTile(const Board &board)
{
    std::vector<Cell> homes = board.homes();
    std::sort(homes.begin(), homes.end());
    return homes == Board(board.columns(), board.rows()).homes();
}

// Where a window game stands, beyond what the window shows.
struct WindowPlay {
    int moves = 0; // since the deal
    // New games or loads that may still break into a glide. Each one starts
    // the board afresh, so without a limit a large board would hardly ever
    // be finished.
    int replacementsLeft = 2;
    bool boardReplaced = false; // by a break-in into the last glide
    bool wonAtQuit = false;
};

struct Tally {
    int modelGames = 0;
    int windowGames = 0;
    int moves = 0;
    int glideTicks = 0;
    int textRoundTrips = 0; // the model saved and read back in mid-glide
    int quits = 0; // windows closed in a game and opened again
    int winsAtQuit = 0; // quits during the winning glide: the win without the box
    int newGamesInGlide = 0;
    int loadsInGlide = 0;
};

// Loads `path` into the window and returns once the picture is shown (or the
// load has failed the test).
void loadPictureAndWait(MainWindow &window, const QString &path)
{
    QVERIFY(loadAndWait(window, path));
    QVERIFY(!part<BoardView>(window, "boardView")->shownPicture().isNull());
}

void click(QWidget *widget, QPoint point = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

void clickCell(MainWindow &window, Cell cell)
{
    click(part<BoardView>(window, "boardView"), window.game().geometry().tileRect(cell).center());
}
} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void longPlay();

private:
    void playModelGame(BoardSize size, Dice &dice);
    void playModelGlide(Game &game, const Board &before, const Move &move, Dice &dice, int &wins);
    void playWindowGame(BoardSize size, Dice &dice);
    // Plays the window's glide to its end, or breaks into it.
    void playWindowGlide(Dice &dice, WindowPlay &play);
    void quitAndResume(WindowPlay &play);
    void dealInWindow(BoardSize size);
    void openWindow();
    void closeWindow();
    int winBoxes() const;

    QTemporaryDir m_dir;
    // Loads take turns between the two, so that a resumed game showing the
    // picture of an earlier one would be caught.
    QString m_pictures[2];
    int m_loads = 0;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ModalCloser> m_closer;
    Tally m_tally;
};

void TestSoak::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    // These tests replace games in progress on purpose, as a player who
    // answered the question with "Don't ask again".
    writeAskBeforeAbandoning(false);
    m_pictures[0] = makeBoardPicture(m_dir);
    QImage other(m_pictures[0]);
    other.invertPixels();
    m_pictures[1] = m_dir.filePath(QStringLiteral("other.png"));
    QVERIFY(other.save(m_pictures[1]));
    m_closer = std::make_unique<ModalCloser>();
}

void TestSoak::cleanupTestCase()
{
    m_window.reset();
    m_closer.reset();
}

void TestSoak::openWindow()
{
    m_window = std::make_unique<MainWindow>(std::nullopt);
    holdTimers(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A saved game is taken up on the loading thread.
    QVERIFY(waitForLoads(*m_window));
}

void TestSoak::closeWindow()
{
    QVERIFY(m_window->close());
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int TestSoak::winBoxes() const
{
    return int(std::count_if(m_closer->seen.cbegin(), m_closer->seen.cend(),
        [](const SeenBox &box) { return box.text.section(QLatin1Char('\n'), 0, 0) == QStringLiteral("You win!"); }));
}

void TestSoak::longPlay()
{
    const int modelGames = countFromEnvironment("TILVARO_SOAK_GAMES", DefaultModelGames);
    const int windowGames = countFromEnvironment("TILVARO_SOAK_WINDOW_GAMES", std::max(4, modelGames / 10));
    const auto firstSeed = std::uint64_t(countFromEnvironment("TILVARO_SOAK_SEED", DefaultSeed));
    const std::vector<BoardSize> sizes = allBoardSizes();
    const int rounds = std::max(modelGames, windowGames);
    const int warmUpRounds = std::max(1, rounds / 10);
    QElapsedTimer clock;
    clock.start();
    long warmKiB = -1;
    long warmHeapKiB = -1;

    // Each kind's games are spread evenly over the rounds, the first of them
    // in the first round, so that the memory measured after the first
    // stretch has seen both.
    for (int round = 0; round < rounds; ++round) {
        const auto due = [&](int games) {
            return (round * games + rounds - 1) / rounds != ((round + 1) * games + rounds - 1) / rounds;
        };
        if (due(modelGames)) {
            const std::uint64_t seed = firstSeed + std::uint64_t(m_tally.modelGames++);
            // Game after game through every size.
            const BoardSize size = sizes[seed % sizes.size()];
            Dice dice(seed);
            playModelGame(size, dice);
            if (QTest::currentTestFailed()) {
                qWarning("in the model game of seed %llu, %d x %d: TILVARO_SOAK_SEED=%llu TILVARO_SOAK_GAMES=1 "
                         "TILVARO_SOAK_WINDOW_GAMES=0 plays it alone",
                    static_cast<unsigned long long>(seed), size.columns, size.rows,
                    static_cast<unsigned long long>(seed));
                return;
            }
        }
        if (due(windowGames)) {
            const std::uint64_t seed = firstSeed + std::uint64_t(m_tally.windowGames++);
            // Game after game far apart in the list of sizes, so that a few
            // games already see small and large boards.
            const BoardSize size = sizes[seed * 37 % sizes.size()];
            Dice dice(seed);
            playWindowGame(size, dice);
            if (QTest::currentTestFailed()) {
                qWarning("in the window game of seed %llu, %d x %d: TILVARO_SOAK_SEED=%llu TILVARO_SOAK_GAMES=0 "
                         "TILVARO_SOAK_WINDOW_GAMES=1 plays it alone",
                    static_cast<unsigned long long>(seed), size.columns, size.rows,
                    static_cast<unsigned long long>(seed));
                return;
            }
        }
        if (round + 1 == warmUpRounds) {
            warmKiB = StatusKiB("VmRSS");
            warmHeapKiB = heapInUseKiB();
            qInfo("soak: %s after the first %d model and %d window games", memoryText(warmKiB).constData(),
                m_tally.modelGames, m_tally.windowGames);
        } else if ((round + 1) % warmUpRounds == 0 && round + 1 < rounds) {
            // The way there, for a long run: a climb shows as a slope.
            qInfo("soak: %s after %d model and %d window games", memoryText(StatusKiB("VmRSS")).constData(),
                m_tally.modelGames, m_tally.windowGames);
        }
    }
    // Measured with a window open, as after the warm-up.
    const long lastKiB = StatusKiB("VmRSS");
    qInfo("soak: %s after all %d model and %d window games, in %lld ms", memoryText(lastKiB).constData(),
        m_tally.modelGames, m_tally.windowGames, static_cast<long long>(clock.elapsed()));
    qInfo("soak: %d moves, %d glide ticks, %d saved and read back mid-glide, %d windows closed and resumed "
          "(%d in the winning glide), %d new games and %d picture loads mid-glide",
        m_tally.moves, m_tally.glideTicks, m_tally.textRoundTrips, m_tally.quits, m_tally.winsAtQuit,
        m_tally.newGamesInGlide, m_tally.loadsInGlide);
    if (modelGames + windowGames >= GamesToJudgeMemory) {
        QVERIFY2(warmKiB > 0 && lastKiB > 0, "no VmRSS in /proc/self/status");
        QVERIFY2(lastKiB - warmKiB <= MaxGrowthKiB,
            qPrintable(QStringLiteral("resident memory grew by %1 KiB after the warm-up (under ASan, keep its "
                                      "quarantine small: ASAN_OPTIONS=quarantine_size_mb=8)")
                           .arg(lastKiB - warmKiB)));
        QVERIFY2(heapInUseKiB() - warmHeapKiB <= MaxHeapGrowthKiB,
            qPrintable(
                QStringLiteral("the heap in use grew by %1 KiB after the warm-up").arg(heapInUseKiB() - warmHeapKiB)));
    }
}

// One game through the model alone. The player mixes moves that bring a tile
// home with picks that do nothing and swaps that help nobody; now and then
// the game goes through its text form in the middle of a glide, as a quit and
// a resume would, and play goes on from the copy.
void TestSoak::playModelGame(BoardSize size, Dice &dice)
{
    Game game = Game::deal(BoardGeometry {QSize(600, 600), size.columns, size.rows}, dice.source());
    const std::vector<Cell> stacking = game.board().stackingOrder();
    QVERIFY(keepsEveryTile(game.board()));
    int wins = 0;
    int swaps = 0;
    for (int action = 0; !game.isWon(); ++action) {
        QVERIFY2(action < MaxActions, "the game never ends");
        const std::vector<Cell> tiles = tilesShown(game);
        // With every other part home, the one cell left is the last part's
        // own: a lone tile away from home would mean a part went missing.
        QVERIFY(tiles.size() >= 2);
        const Game before = game;

        std::optional<std::pair<Cell, Cell>> move;
        if (const std::optional<Cell> standing = game.firstPick()) {
            // A pick left by a pointless action: let go of it, or take any
            // other tile as its partner.
            if (dice.chance(50)) {
                QVERIFY(game.dropPick());
                QVERIFY(!game.firstPick());
                QVERIFY(!game.dropPick());
                continue;
            }
            Cell partner = dice.oneOf(tiles);
            while (partner == *standing)
                partner = dice.oneOf(tiles);
            QCOMPARE(game.pick(partner), Game::PickResult::Moved);
            move = std::pair(*standing, partner);
        } else {
            const int roll = dice.below(100);
            if (roll < 10) {
                // A cell whose part is home shows the picture, not a tile.
                const std::vector<Cell> home = cellsAtHome(game);
                if (!home.empty()) {
                    QCOMPARE(game.pick(dice.oneOf(home)), Game::PickResult::Ignored);
                    QVERIFY(game == before);
                }
                continue;
            }
            if (roll < 20) {
                // The same tile twice: the second pick lets it go, no move.
                const Cell cell = dice.oneOf(tiles);
                QCOMPARE(game.pick(cell), Game::PickResult::FirstPicked);
                QCOMPARE(game.pick(cell), Game::PickResult::Dropped);
                QVERIFY(!game.firstPick());
                QCOMPARE(game.moves(), before.moves());
                continue;
            }
            Cell a = dice.oneOf(tiles);
            Cell b = a;
            if (roll < 35) {
                while (b == a)
                    b = dice.oneOf(tiles);
            } else {
                // The useful move: the part that belongs in `a` goes home.
                b = cellHolding(game, a);
            }
            QCOMPARE(game.pick(a), Game::PickResult::FirstPicked);
            QCOMPARE(game.pick(b), Game::PickResult::Moved);
            move = std::pair(a, b);
        }
        ++swaps;
        ++m_tally.moves;
        QCOMPARE(game.moves(), swaps);
        QVERIFY(!game.firstPick());
        playModelGlide(game, before.board(), Game::swapMove(move->first, move->second), dice, wins);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(game.board().homeOf(move->first), before.board().homeOf(move->second));
        QCOMPARE(game.board().homeOf(move->second), before.board().homeOf(move->first));
        QVERIFY(keepsEveryTile(game.board()));
        QVERIFY(game.board().stackingOrder() == stacking);
        QCOMPARE(game.moves(), swaps);
    }

    QCOMPARE(wins, 1);
    QVERIFY(game.board().isSolved());
    QCOMPARE(game.moves(), swaps);
    // Over is over: the clock stands, nothing can be picked, and the game
    // read back from its text is as won as before and wins no second time.
    const int seconds = game.seconds();
    game.tickClock();
    QCOMPARE(game.seconds(), seconds);
    QString error;
    std::optional<Game> copy = Game::fromText(game.toText(), &error);
    QVERIFY2(copy, qPrintable(error));
    QVERIFY(*copy == game);
    QVERIFY(copy->isWon());
    QCOMPARE(copy->pick(Cell {0, 0}), Game::PickResult::Ignored);
}

void TestSoak::playModelGlide(Game &game, const Board &before, const Move &move, Dice &dice, int &wins)
{
    // The rules made the move at once; its glide only takes its time.
    Glide glide = Glide::of(before, move, game.geometry(), NormalGlideMs);
    const Game moved = game;
    for (int tick = 1;; ++tick) {
        if (dice.chance(3)) {
            const int seconds = game.seconds();
            game.tickClock();
            QCOMPARE(game.seconds(), seconds + 1);
        }
        if (dice.chance(3)) {
            // Quit and resume: the text holds the move made (a winning one
            // comes back won), and the copy goes on.
            QString error;
            const std::optional<Game> copy = Game::fromText(game.toText(), &error);
            QVERIFY2(copy, qPrintable(error));
            Game atRest = game;
            atRest.finishIfSolved();
            QVERIFY(*copy == atRest);
            // Played on from the copy; a won copy's clock stands already.
            if (!copy->isWon())
                game = *copy;
            ++m_tally.textRoundTrips;
        }
        ++m_tally.glideTicks;
        if (!glide.advance(GlideTickMs)) {
            QVERIFY2(tick < GlideTicks, "the glide goes on past its last tick");
            QVERIFY(game.board() == moved.board());
            continue;
        }
        QCOMPARE(tick, GlideTicks);
        if (game.finishIfSolved()) {
            ++wins;
            QVERIFY(game.isWon() && game.board().isSolved());
        } else {
            QVERIFY(!game.isWon() && !game.board().isSolved());
        }
        if (dice.chance(20)) {
            QString error;
            const std::optional<Game> copy = Game::fromText(game.toText(), &error);
            QVERIFY2(copy, qPrintable(error));
            QVERIFY(*copy == game);
        }
        return;
    }
}

void TestSoak::dealInWindow(BoardSize size)
{
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(size.columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(size.rows);
    click(part<QPushButton>(*m_window, "startGameButton"));
    const Game &game = m_window->game();
    QCOMPARE(game.geometry().columns, size.columns);
    QCOMPARE(game.geometry().rows, size.rows);
    QCOMPARE(game.moves(), 0);
    QVERIFY(keepsEveryTile(game.board()));
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
}

// One game through the window, by clicks on the board and the window's own
// timer handlers, played to the win. Quits and resumes come at any time; a new
// game or a picture load breaks into a glide now and then, and play goes on
// with a fresh board of the same size.
void TestSoak::playWindowGame(BoardSize size, Dice &dice)
{
    if (!m_window) {
        openWindow();
        if (QTest::currentTestFailed())
            return;
        loadPictureAndWait(*m_window, m_pictures[m_loads++ % 2]);
        if (QTest::currentTestFailed())
            return;
    }
    seedRandom(dice.below(1 << 30));
    dealInWindow(size);
    if (QTest::currentTestFailed())
        return;
    const int boxesBefore = winBoxes();
    WindowPlay play;
    for (int action = 0; !play.wonAtQuit && !m_window->game().isWon(); ++action) {
        QVERIFY2(action < MaxActions, "the game never ends");
        MainWindow &window = *m_window;
        if (dice.chance(10) && part<QTimer>(window, "clockTimer")->isActive())
            sessionOf(window).tickClock();
        QCOMPARE(part<QLabel>(window, "statusLabel")->text(), statusText(window.game()));
        if (dice.chance(1)) {
            // Quit and come back, with or without a pick standing.
            quitAndResume(play);
            if (QTest::currentTestFailed())
                return;
            continue;
        }
        const std::vector<Cell> tiles = tilesShown(window.game());
        QVERIFY(tiles.size() >= 2);
        const Game before = window.game();
        Cell a = dice.oneOf(tiles);
        Cell b = a;
        if (const std::optional<Cell> standing = before.firstPick()) {
            a = *standing;
            while (b == a)
                b = dice.oneOf(tiles);
        } else {
            const int roll = dice.below(100);
            if (roll < 10) {
                // A click on the picture where a part is home: a beep, no pick.
                const std::vector<Cell> home = cellsAtHome(before);
                if (!home.empty()) {
                    clickCell(window, dice.oneOf(home));
                    QVERIFY(window.game() == before);
                }
                continue;
            }
            if (roll < 20) {
                // The same tile twice: picked and let go, no move.
                clickCell(window, a);
                clickCell(window, a);
                QVERIFY(!window.game().firstPick());
                QCOMPARE(window.game().moves(), before.moves());
                QVERIFY(!part<QTimer>(window, "glideTimer")->isActive());
                continue;
            }
            if (roll < 35) {
                while (b == a)
                    b = dice.oneOf(tiles);
            } else {
                b = cellHolding(window.game(), a);
            }
            clickCell(window, a);
        }
        clickCell(window, b);
        ++play.moves;
        ++m_tally.moves;
        QCOMPARE(window.game().moves(), before.moves() + 1);
        QVERIFY(part<QTimer>(window, "glideTimer")->isActive());
        QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
        QCOMPARE(part<QLabel>(window, "statusLabel")->text(), statusText(window.game()));
        playWindowGlide(dice, play);
        if (QTest::currentTestFailed())
            return;
        if (play.boardReplaced || play.wonAtQuit)
            continue;
        const Game &after = m_window->game();
        QCOMPARE(after.board().homeOf(a), before.board().homeOf(b));
        QCOMPARE(after.board().homeOf(b), before.board().homeOf(a));
        QVERIFY(keepsEveryTile(after.board()));
    }

    // Every save the game wrote, it could read back.
    QVERIFY2(QDir(appIdentity().dataFolder).entryList({QStringLiteral("*.damaged-*")}).isEmpty(),
        "a file of the game was set aside as unreadable");
    if (play.wonAtQuit) {
        // Leaving in the winning glide counts the win without the box; the
        // next start has no game to resume.
        QCOMPARE(winBoxes(), boxesBefore);
        QVERIFY(!m_window->game().hasBoard());
        QVERIFY(!QFile::exists(savedGameTextPath(appIdentity().dataFolder)));
        const LoadedBestResults best
            = loadBestResults(bestResultsPath(appIdentity().dataFolder), QDateTime::currentDateTime());
        QCOMPARE(best.results.count(RecordKey {{}, size}), std::size_t(1));
        ++m_tally.winsAtQuit;
        loadPictureAndWait(*m_window, m_pictures[m_loads++ % 2]);
        return;
    }
    MainWindow &window = *m_window;
    QVERIFY(waitForBoxesClosed());
    QCOMPARE(winBoxes(), boxesBefore + 1);
    QVERIFY(window.game().board().isSolved());
    QCOMPARE(window.game().moves(), play.moves);
    QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
    QVERIFY(!part<QTimer>(window, "glideTimer")->isActive());
    // A click on the solved board, and a glide tick already on its way, do
    // nothing and announce nothing again.
    const Game won = window.game();
    clickCell(window, Cell {0, 0});
    sessionOf(window).advanceGlide();
    QVERIFY(window.game() == won);
    QCOMPARE(winBoxes(), boxesBefore + 1);
    QVERIFY(!QFile::exists(savedGameTextPath(appIdentity().dataFolder)));
}

void TestSoak::playWindowGlide(Dice &dice, WindowPlay &play)
{
    // Where the player breaks in, if at all: before one of the ticks. A quit
    // in the glide that wins is a case of its own, so it comes more often.
    enum { None, Quit, NewGame, Load } breakIn = None;
    const int roll = dice.below(100);
    if (roll < (tilesShown(m_window->game()).size() == 2 ? 15 : 3))
        breakIn = Quit;
    else if (roll < 6 && play.replacementsLeft > 0)
        breakIn = NewGame;
    else if (roll < 9 && play.replacementsLeft > 0)
        breakIn = Load;
    const int breakAt = dice.below(GlideTicks);
    const int boxes = winBoxes();
    play.boardReplaced = false;
    for (int tick = 0; part<QTimer>(*m_window, "glideTimer")->isActive(); ++tick) {
        MainWindow &window = *m_window;
        QVERIFY2(tick < GlideTicks, "the glide goes on past its last tick");
        if (breakIn == Quit && tick == breakAt) {
            quitAndResume(play);
            return;
        }
        if (breakIn != None && tick == breakAt) {
            const BoardSize size {window.game().geometry().columns, window.game().geometry().rows};
            if (breakIn == NewGame) {
                click(part<QPushButton>(window, "startGameButton"));
                QVERIFY(!part<QTimer>(window, "glideTimer")->isActive());
                QVERIFY(!sessionOf(window).isGliding());
                QCOMPARE(window.game().moves(), 0);
                QCOMPARE(window.game().geometry().columns, size.columns);
                QCOMPARE(window.game().geometry().rows, size.rows);
                QVERIFY(keepsEveryTile(window.game().board()));
                ++m_tally.newGamesInGlide;
            } else {
                loadPictureAndWait(window, m_pictures[m_loads++ % 2]);
                QVERIFY(window.game() == Game());
                QVERIFY(!part<QTimer>(window, "glideTimer")->isActive());
                QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
                ++m_tally.loadsInGlide;
                dealInWindow(size);
            }
            --play.replacementsLeft;
            play.moves = 0;
            play.boardReplaced = true;
            QCOMPARE(winBoxes(), boxes);
            return;
        }
        if (dice.chance(3)) {
            const Game gliding = window.game();
            const Glide glide = *sessionOf(window).motion().glide;
            const std::vector<Cell> any {glide.move.travels[0].from, glide.move.travels[1].from, Cell {0, 0}};
            // A click in flight is kept for the landing; the glide and the
            // counts go on as they were.
            clickCell(window, dice.oneOf(any));
            QVERIFY(sessionOf(window).motion().glide == glide);
            QCOMPARE(window.game().moves(), gliding.moves());
            QVERIFY(window.game().board() == gliding.board());
        }
        sessionOf(window).advanceGlide();
        ++m_tally.glideTicks;
        // The repaint after a tick, as the event loop would do it before the
        // next one; not every time, to keep long runs short.
        if (dice.chance(25))
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// Closes the window and opens a new one, which takes the game up again: as it
// stood, with a glide in flight landed, on the same picture. When the landing
// wins, the game is over instead.
void TestSoak::quitAndResume(WindowPlay &play)
{
    Game expected = m_window->game();
    // A pick kept for the landing is saved as the first pick it becomes.
    if (const auto kept = sessionOf(*m_window).motion().keptPick; kept && expected.showsTile(*kept))
        expected.pick(*kept);
    expected.finishIfSolved();
    const QImage shown = pixelsOf(part<BoardView>(*m_window, "boardView")->shownPicture());
    closeWindow();
    openWindow();
    if (QTest::currentTestFailed())
        return;
    ++m_tally.quits;
    if (expected.isWon()) {
        play.wonAtQuit = true;
        return;
    }
    QVERIFY(m_window->game() == expected);
    QVERIFY(pixelsOf(part<BoardView>(*m_window, "boardView")->shownPicture()) == shown);
    QVERIFY(!part<QTimer>(*m_window, "glideTimer")->isActive());
    QVERIFY(!part<QTimer>(*m_window, "clockTimer")->isActive()); // until the next pick
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestSoak t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_soak.moc"
