// Slide, Shift and Swap played to the win through the real window, by the
// mouse and by the keyboard, each move the one the game's own solution
// makes next; Restart and Solve through the Game menu.
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/bestresults.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
int sign(int n)
{
    return (n > 0) - (n < 0);
}

BoardView *boardOf(MainWindow &window)
{
    return part<BoardView>(window, "boardView");
}

void clickAt(MainWindow &window, QPoint at)
{
    QTest::mouseClick(boardOf(window), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// The row (true) or column of a line step, and the way it turns.
struct LineTurn {
    bool row;
    int index;
    int direction;
};
LineTurn lineTurnOf(Step step, const BoardGeometry &g)
{
    if (step.a.row == step.b.row)
        return {true, step.a.row, (step.b.column - step.a.column + g.columns) % g.columns == 1 ? 1 : -1};
    return {false, step.a.column, (step.b.row - step.a.row + g.rows) % g.rows == 1 ? 1 : -1};
}
} // namespace

class TestKinds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachKindPlaysToTheWin_data();
    void eachKindPlaysToTheWin();
    void restartPlaysTheSameDealAgain();
    void solvePlaysToTheEndWithoutARecord();

private:
    MainWindow &openWindow();
    void dealKind(const char *kindAction, int columns, int rows);
    // The next move of the solution, made the player's way.
    void playByMouse(Step step, int moveNumber);
    void playByKeyboard(Step step);
    void moveMarkTo(Cell cell);

    AppIdentity m_identity;
    std::unique_ptr<QTemporaryDir> m_folders;
    QString m_picture;
    std::unique_ptr<MainWindow> m_window;
};

void TestKinds::initTestCase()
{
    m_identity = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
}

void TestKinds::init()
{
    m_folders = std::make_unique<QTemporaryDir>();
    setAppIdentity(withPrivateFolders(m_identity, *m_folders));
    writeAskBeforeAbandoning(false);
    m_picture = makeBoardPicture(*m_folders);
    seedRandom(20270104);
}

void TestKinds::cleanup()
{
    m_window.reset();
}

MainWindow &TestKinds::openWindow()
{
    m_window = std::make_unique<MainWindow>(std::nullopt);
    holdTimers(*m_window);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()) || !waitForLoads(*m_window))
        qWarning("the window did not come up");
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("the window is not active");
    if (!loadAndWait(*m_window, m_picture))
        qWarning("the picture did not load");
    return *m_window;
}

void TestKinds::dealKind(const char *kindAction, int columns, int rows)
{
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(rows);
    // Choosing the kind deals a game of it.
    part<QAction>(*m_window, kindAction)->trigger();
    QCoreApplication::processEvents();
}

void TestKinds::playByMouse(Step step, int moveNumber)
{
    const Game &game = m_window->game();
    const BoardGeometry &g = game.geometry();
    if (step.a == step.b) {
        // A turned tile: a right click turns it a quarter.
        QTest::mouseClick(boardOf(*m_window), Qt::RightButton, {}, g.tileRect(step.a).center());
        QCoreApplication::processEvents();
    } else if (game.picksPairs()) {
        clickAt(*m_window, g.tileRect(step.a).center());
        clickAt(*m_window, g.tileRect(step.b).center());
    } else if (!game.turnsLines()) {
        // Slide: the tile clicked slides, with those between, into the gap.
        clickAt(*m_window, g.tileRect(step.b).center());
    } else {
        const LineTurn turn = lineTurnOf(step, g);
        const auto cellOf = [&](int i) { return turn.row ? Cell {i, turn.index} : Cell {turn.index, i}; };
        const int length = turn.row ? g.columns : g.rows;
        if (moveNumber % 2 == 0) {
            // A drag along the line, one cell the way it turns.
            const Cell from = cellOf(turn.direction > 0 ? 0 : length - 1);
            const Cell to = cellOf(turn.direction > 0 ? 1 : length - 2);
            QTest::mousePress(boardOf(*m_window), Qt::LeftButton, {}, g.tileRect(from).center());
            QTest::mouseRelease(boardOf(*m_window), Qt::LeftButton, {}, g.tileRect(to).center());
            QCoreApplication::processEvents();
        } else {
            // The arrow at the end the line is pushed from.
            const QRect end = g.tileRect(cellOf(turn.direction > 0 ? 0 : length - 1));
            const QPoint at = !turn.row
                ? QPoint(end.center().x(), turn.direction > 0 ? end.top() + 3 : end.bottom() - 3)
                : turn.direction > 0 ? QPoint(end.left() + 3, end.center().y())
                                     : QPoint(end.right() - 3, end.center().y());
            clickAt(*m_window, at);
        }
    }
}

void TestKinds::moveMarkTo(Cell cell)
{
    BoardView *view = boardOf(*m_window);
    // Ctrl with an arrow moves the mark where the plain arrows push tiles.
    const Qt::KeyboardModifiers move = m_window->game().arrowKeysPush() ? Qt::ControlModifier : Qt::NoModifier;
    for (int k = 0; k < 40 && view->focusCell() != cell; ++k) {
        const Cell at = view->focusCell();
        const Qt::Key key = at.column < cell.column ? Qt::Key_Right
            : at.column > cell.column               ? Qt::Key_Left
            : at.row < cell.row                     ? Qt::Key_Down
                                                    : Qt::Key_Up;
        QTest::keyClick(view, key, move);
    }
    QCOMPARE(view->focusCell(), cell);
}

void TestKinds::playByKeyboard(Step step)
{
    BoardView *view = boardOf(*m_window);
    const Game &game = m_window->game();
    if (step.a == step.b) {
        // R turns the tile under the mark (no tile picked) a quarter.
        moveMarkTo(step.a);
        QTest::keyClick(view, Qt::Key_R);
    } else if (game.picksPairs()) {
        moveMarkTo(step.a);
        QTest::keyClick(view, Qt::Key_Space);
        moveMarkTo(step.b);
        QTest::keyClick(view, Qt::Key_Space);
    } else if (!game.turnsLines()) {
        // Slide: the arrow pushes the tile beside the gap into it, one cell.
        const int dx = sign(step.a.column - step.b.column);
        const int dy = sign(step.a.row - step.b.row);
        QTest::keyClick(view, dx > 0 ? Qt::Key_Right : dx < 0 ? Qt::Key_Left : dy > 0 ? Qt::Key_Down : Qt::Key_Up);
    } else {
        const LineTurn turn = lineTurnOf(step, game.geometry());
        moveMarkTo(step.a);
        QTest::keyClick(view,
            turn.row ? (turn.direction > 0 ? Qt::Key_Right : Qt::Key_Left)
                     : (turn.direction > 0 ? Qt::Key_Down : Qt::Key_Up),
            Qt::ShiftModifier);
    }
    QCoreApplication::processEvents();
}

void TestKinds::eachKindPlaysToTheWin_data()
{
    QTest::addColumn<QByteArray>("kindAction");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    for (const char *kind : {"swapKindAction", "turnedTilesAction", "slideKindAction", "shiftKindAction"})
        for (const bool keyboard : {false, true})
            for (const auto &[columns, rows] : {std::pair {2, 2}, std::pair {4, 3}, std::pair {10, 10}})
                QTest::addRow("%s, %s, %d x %d", kind, keyboard ? "keys" : "mouse", columns, rows)
                    << QByteArray(kind) << keyboard << columns << rows;
}

void TestKinds::eachKindPlaysToTheWin()
{
    QFETCH(QByteArray, kindAction);
    QFETCH(bool, keyboard);
    QFETCH(int, columns);
    QFETCH(int, rows);
    MainWindow &window = openWindow();
    dealKind(kindAction.constData(), columns, rows);
    const Game dealt = window.game();
    QVERIFY(dealt.hasBoard());
    QCOMPARE(dealt.geometry().columns, columns);
    QVERIFY(dealt.countsForRecords()); // every tile dealt away from home
    QVERIFY(part<QAction>(window, kindAction.constData())->isChecked());
    QCOMPARE(dealt.turnsTiles(), kindAction == "turnedTilesAction");
    if (keyboard) {
        boardOf(window)->clearFocus();
        boardOf(window)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(boardOf(window)->isFocusMarkShown());
    }
    ModalCloser closer;
    // One plan to the end: each move the next of the solution found at the
    // deal (a slide of several cells made one cell at a time by the keys).
    std::vector<Step> plan = dealt.solution();
    QVERIFY(!plan.empty());
    for (std::size_t next = 0; next < plan.size(); ++next) {
        Step step = plan[next];
        if (step.a == step.b && step.quarters > 1) {
            // The player turns a tile a quarter at a time.
            plan.insert(plan.begin() + std::ptrdiff_t(next) + 1, Step {step.a, step.a, step.quarters - 1});
            step.quarters = 1;
        }
        if (keyboard && !dealt.picksPairs() && !dealt.turnsLines()
            && std::abs(step.a.column - step.b.column) + std::abs(step.a.row - step.b.row) > 1) {
            // The arrow slides the one tile beside the gap; the rest of the
            // slide comes next.
            const Cell beside {
                step.a.column + sign(step.b.column - step.a.column), step.a.row + sign(step.b.row - step.a.row)};
            plan.insert(plan.begin() + std::ptrdiff_t(next) + 1, Step {beside, step.b});
            step.b = beside;
        }
        const int before = window.game().moves();
        if (keyboard)
            playByKeyboard(step);
        else
            playByMouse(step, int(next));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(window.game().moves(), before + 1);
        QVERIFY(sessionOf(window).isGliding());
        finishGlide(window);
        QCOMPARE(window.game().isWon(), next + 1 == plan.size());
    }
    QVERIFY(window.game().isWon());
    QVERIFY(window.game().board().isSolved());
    // The win is told once, as in any game.
    QVERIFY(waitForBoxesClosed());
    QCOMPARE(closer.seen.size(), 1);
    QVERIFY(closer.seen.first().text.startsWith(QStringLiteral("You win!")));
    // Recorded as this kind's best at this size, and no other's.
    const RecordKey key {RecordKind {dealt.kind(), dealt.turnsTiles()}, BoardSize {columns, rows}};
    const QString results = bestResultsPath(appIdentity().dataFolder);
    QTRY_VERIFY(loadBestResults(results, QDateTime::currentDateTime()).results.count(key) == 1);
    QCOMPARE(loadBestResults(results, QDateTime::currentDateTime()).results.size(), std::size_t(1));
}

void TestKinds::restartPlaysTheSameDealAgain()
{
    MainWindow &window = openWindow();
    dealKind("slideKindAction", 3, 3);
    const Game dealt = window.game();
    playByMouse(dealt.solution().front(), 0);
    finishGlide(window);
    sessionOf(window).tickClock();
    QCOMPARE(window.game().moves(), 1);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const Game &again = window.game();
    QCOMPARE(again.board().homes(), dealt.board().homes());
    QCOMPARE(again.kind(), GameKind::Slide);
    QCOMPARE(again.moves(), 0);
    QCOMPARE(again.seconds(), 0);
    QVERIFY(again.history().empty());
}

void TestKinds::solvePlaysToTheEndWithoutARecord()
{
    MainWindow &window = openWindow();
    dealKind("shiftKindAction", 4, 4);
    ModalCloser closer;
    part<QAction>(window, "solveAction")->trigger();
    QVERIFY(sessionOf(window).isSolving());
    // Picks wait while the game plays itself.
    const int moves = window.game().moves();
    playByMouse(Step {Cell {0, 0}, Cell {1, 0}}, 0);
    QCOMPARE(window.game().moves(), moves);
    for (int k = 0; k < 5000 && !window.game().isWon(); ++k)
        finishGlide(window);
    QVERIFY(window.game().isWon());
    QVERIFY(!sessionOf(window).isSolving());
    QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
    // No "You win!", no best result.
    QVERIFY(waitForBoxesClosed());
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(!QFileInfo::exists(bestResultsPath(appIdentity().dataFolder)));
}

QTEST_MAIN(TestKinds)
#include "tst_kinds.moc"
