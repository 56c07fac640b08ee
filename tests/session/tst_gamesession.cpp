// The play session without a window: moves made at once by the rules and
// shown as glides, paced by a clock the test sets.
#include "session/gamesession.h"

#include "gamefixture.h"
#include "privatefolders.h"
#include "userdata/filewriter.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

Q_DECLARE_METATYPE(GameKind)

namespace {
// A picture whose every tile looks different, for boards up to 10 x 10.
QImage distinctPicture()
{
    QImage image(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    return image;
}

// threeTilesLeft()'s board as a saved game: (1,0) holds the part of (2,1),
// (2,1) that of (0,2), (0,2) that of (1,0); the rest are home.
Game threeLeft()
{
    return threeTilesLeft();
}
} // namespace

class TestGameSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moveIsMadeAtOnceAndGlidesByTheClock();
    void pickDuringGlideIsKeptForTheLanding_data();
    void pickDuringGlideIsKeptForTheLanding();
    void undoDuringAGlideTurnsTheTilesRound();
    void undoOfTheWinningMoveBeforeItLands();
    void slidesAndTurnsGlideOneCellQuickly_data();
    void slidesAndTurnsGlideOneCellQuickly();
    void aTurnInPlaceIsQuick();

private:
    // A session on threeLeft(), resumed, its clock the test's `m_now`.
    GameSession &session();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FileWriter> m_writer;
    std::unique_ptr<GameSession> m_session;
    qint64 m_now = 0;
};

void TestGameSession::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    usePrivateSettings(*m_folder);
    m_writer = std::make_unique<FileWriter>();
    m_now = 1000;
}

void TestGameSession::cleanup()
{
    m_session.reset();
    m_writer->finish();
    m_writer.reset();
    m_folder.reset();
}

GameSession &TestGameSession::session()
{
    m_session = std::make_unique<GameSession>(
        m_folder->path() + QLatin1Char('/'), *m_writer, nullptr, [this] { return m_now; });
    m_session->setGlideDuration(NormalGlideMs);
    m_session->resume(threeLeft(), distinctPicture());
    return *m_session;
}

void TestGameSession::moveIsMadeAtOnceAndGlidesByTheClock()
{
    GameSession &s = session();
    QSignalSpy changes(&s, &GameSession::gameChanged);
    s.pick(Cell {1, 0});
    s.pick(Cell {0, 2});
    // The rules have the move; the board still shows the tiles on their way.
    QCOMPARE(s.game().moves(), 1);
    QVERIFY(s.game().board().isHome(Cell {1, 0}));
    QVERIFY(s.isGliding());
    QVERIFY(s.motion().glide->before.homes() == threeLeft().board().homes());
    QVERIFY(s.findChild<QTimer *>(QStringLiteral("glideTimer"))->isActive());
    // Frames show the time the clock has run since the glide began, however
    // late they come.
    m_now += 400;
    changes.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 5000);
    QCOMPARE(s.motion().glide->elapsedMs, 400);
    m_now += 600;
    QTRY_VERIFY_WITH_TIMEOUT(!s.isGliding(), 5000);
    QVERIFY(!s.findChild<QTimer *>(QStringLiteral("glideTimer"))->isActive());
    QVERIFY(!s.game().isWon());
}

void TestGameSession::pickDuringGlideIsKeptForTheLanding_data()
{
    QTest::addColumn<QList<Cell>>("picks"); // made while (1,0) and (0,2) glide
    QTest::addColumn<QList<Cell>>("pickAfterLanding"); // none or one
    // The move puts (1,0) home and leaves tiles at (0,2) and (2,1).
    QTest::newRow("another tile") << QList<Cell> {{2, 1}} << QList<Cell> {{2, 1}};
    QTest::newRow("a gliding cell that stays a tile") << QList<Cell> {{0, 2}} << QList<Cell> {{0, 2}};
    QTest::newRow("a gliding cell that lands home") << QList<Cell> {{1, 0}} << QList<Cell> {};
    QTest::newRow("the latest of two") << QList<Cell> {{2, 1}, {0, 2}} << QList<Cell> {{0, 2}};
    QTest::newRow("picked and let go") << QList<Cell> {{2, 1}, {2, 1}} << QList<Cell> {};
    QTest::newRow("a home cell") << QList<Cell> {{0, 0}} << QList<Cell> {};
}

void TestGameSession::pickDuringGlideIsKeptForTheLanding()
{
    QFETCH(QList<Cell>, picks);
    QFETCH(QList<Cell>, pickAfterLanding);
    GameSession &s = session();
    s.pick(Cell {1, 0});
    s.pick(Cell {0, 2});
    s.advanceGlide(400);
    const Glide glide = *s.motion().glide;
    const Game moved = s.game();
    for (Cell cell : picks)
        s.pick(cell);
    // The glide goes on as it was, no move counted, the rules untouched.
    QCOMPARE(*s.motion().glide, glide);
    QVERIFY(s.game() == moved);
    s.advanceGlide(600);
    QVERIFY(!s.isGliding());
    QCOMPARE(s.game().firstPick(), pickAfterLanding.isEmpty() ? std::nullopt : std::optional(pickAfterLanding.first()));
    // A kept pick is a first pick like any other: the next one moves.
    if (const auto kept = s.game().firstPick()) {
        s.pick(*kept == Cell {2, 1} ? Cell {0, 2} : Cell {2, 1});
        QCOMPARE(s.game().moves(), 2);
        QVERIFY(s.isGliding());
    }
}

void TestGameSession::undoDuringAGlideTurnsTheTilesRound()
{
    GameSession &s = session();
    s.pick(Cell {1, 0});
    s.pick(Cell {0, 2});
    s.advanceGlide(360);
    const Glide out = *s.motion().glide;
    s.undo();
    // The tiles go back from where they were, and take as long as they had
    // gone.
    const Glide &back = *s.motion().glide;
    QCOMPARE(back.elapsedMs, NormalGlideMs - 360);
    QCOMPARE(back.position(0), out.position(0));
    QCOMPARE(back.position(1), out.position(1));
    QCOMPARE(s.game().moves(), 0);
    QVERIFY(s.game().board().homes() == threeLeft().board().homes());
    s.advanceGlide(359);
    QVERIFY(s.isGliding());
    s.advanceGlide(1);
    QVERIFY(!s.isGliding());
    // Redo right after an undo began: the glide turns round once more.
    s.redo();
    s.advanceGlide(100);
    s.undo();
    s.redo();
    QCOMPARE(s.motion().glide->elapsedMs, 100);
    QCOMPARE(s.game().moves(), 1);
    QVERIFY(s.game().board().isHome(Cell {1, 0}));
}

void TestGameSession::undoOfTheWinningMoveBeforeItLands()
{
    // Two parts swapped, the rest home: one move wins, at its landing.
    m_session = std::make_unique<GameSession>(
        m_folder->path() + QLatin1Char('/'), *m_writer, nullptr, [this] { return m_now; });
    GameSession &s = *m_session;
    s.resume(gameWithHomes(2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}), distinctPicture());
    QSignalSpy wins(&s, &GameSession::won);
    s.pick(Cell {0, 1});
    s.pick(Cell {1, 0});
    s.advanceGlide(100);
    QVERIFY(s.game().isSolved() && !s.game().isWon());
    // Taken back in flight: no win on the way.
    s.undo();
    s.advanceGlide(LongestGlideMs);
    QVERIFY(!s.game().isWon());
    s.redo();
    s.advanceGlide(LongestGlideMs);
    QVERIFY(s.game().isWon());
    QVERIFY(!s.game().canUndo());
    QTRY_COMPARE_WITH_TIMEOUT(wins.size(), 1, 5000);
}

void TestGameSession::slidesAndTurnsGlideOneCellQuickly_data()
{
    QTest::addColumn<GameKind>("kind");
    QTest::addColumn<int>("chosenMs");
    QTest::addColumn<int>("glideMs");
    QTest::newRow("swap, normal") << GameKind::Swap << NormalGlideMs << NormalGlideMs;
    QTest::newRow("slide, normal") << GameKind::Slide << NormalGlideMs << 150;
    QTest::newRow("shift, normal") << GameKind::Shift << NormalGlideMs << 150;
    QTest::newRow("slide, quick") << GameKind::Slide << QuickGlideMs << 37;
}

void TestGameSession::aTurnInPlaceIsQuick()
{
    m_session = std::make_unique<GameSession>(
        m_folder->path() + QLatin1Char('/'), *m_writer, nullptr, [this] { return m_now; });
    GameSession &s = *m_session;
    s.setKind(GameKind::Swap);
    s.setTurnedTiles(true);
    s.setGlideDuration(NormalGlideMs);
    s.deal(BoardGeometry {QSize(600, 600), 3, 3}, distinctPicture());
    QVERIFY(s.game().turnsTiles());
    const int turn = s.game().board().turnOf(Cell {1, 1});
    s.turn(Cell {1, 1});
    QCOMPARE(s.game().board().turnOf(Cell {1, 1}), (turn + 1) % 4);
    QCOMPARE(s.motion().glide->durationMs, 150);
    // Half way, the tile stands half way between its turns.
    s.advanceGlide(75);
    QCOMPARE(s.motion().glide->degrees(0), 90.0 * turn + 45.0);
}

void TestGameSession::slidesAndTurnsGlideOneCellQuickly()
{
    QFETCH(GameKind, kind);
    QFETCH(int, chosenMs);
    QFETCH(int, glideMs);
    m_session = std::make_unique<GameSession>(
        m_folder->path() + QLatin1Char('/'), *m_writer, nullptr, [this] { return m_now; });
    GameSession &s = *m_session;
    s.setKind(kind);
    s.setGlideDuration(chosenMs);
    s.deal(BoardGeometry {QSize(600, 600), 4, 4}, distinctPicture());
    QCOMPARE(s.game().kind(), kind);
    // The first move of the game's own solution, as the player would make it.
    const std::vector<Step> plan = s.game().solution();
    QVERIFY(!plan.empty());
    if (kind == GameKind::Swap) {
        s.pick(plan.front().a);
        s.pick(plan.front().b);
    } else if (kind == GameKind::Slide) {
        s.pick(plan.front().b);
    } else {
        s.drag(plan.front().a, plan.front().b);
    }
    QCOMPARE(s.game().moves(), 1);
    QVERIFY(s.isGliding());
    QCOMPARE(s.motion().glide->durationMs, glideMs);
}

QTEST_GUILESS_MAIN(TestGameSession)
#include "tst_gamesession.moc"
