// Undo, redo and the hint through the real window: the keys and the Game
// menu's items, the moves counting down and up, the clock going on, the
// history kept across a quit, and a hinted win that sets no best result.
#include "app/mainwindow.h"
#include "board/boardtexts.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The tile's rectangle is in the game's own board units and goes to the view unscaled, so the
// click lands right only while the view shows the board at that size.
void clickCell(MainWindow &window, Cell cell)
{
    QTest::mouseClick(
        part<BoardView>(window, "boardView"), Qt::LeftButton, {}, window.game().geometry().tileRect(cell).center());
    QCoreApplication::processEvents();
}

// Reads the live game in stacking order. The list is a copy, so it goes stale with the next move
// and has to be asked for again.
std::vector<Cell> tilesShown(const Game &game)
{
    std::vector<Cell> cells;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            cells.push_back(cell);
    return cells;
}

// A move of two tiles by clicks, landed; where it can, one that puts neither
// tile home, so that both can be picked again.
void makeAMove(MainWindow &window)
{
    const Game &game = window.game();
    const std::vector<Cell> shown = tilesShown(game);
    // The fallback when no pair fits the test below; it needs at least two shown tiles.
    Cell second = shown[1];
    // The tile at the cell must not belong where the first one lies, nor the first one where the
    // cell is. There is no break, so the last cell that fits is taken.
    for (Cell cell : shown)
        if (cell != shown[0] && game.board().homeOf(cell) != shown[0] && game.board().homeOf(shown[0]) != cell)
            second = cell;
    clickCell(window, shown[0]);
    clickCell(window, second);
    // The timers are held, so the glide ends only because the test steps it to its end.
    finishGlide(window);
}

QString statusOf(const MainWindow &window)
{
    return part<QLabel>(window, "statusLabel")->text();
}

// A disabled action ignores its shortcut too, so this one state stands for both the menu item and
// the key.
bool enabled(const MainWindow &window, const char *action)
{
    return part<QAction>(window, action)->isEnabled();
}
} // namespace

// Qt Test runs the private slots in the order declared. initTestCase() runs once before them,
// init() and cleanup() around each test, so every test begins with an empty data folder and no
// window.
class TestUndoHint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void undoAndRedoByKeys();
    void undoDuringAGlideSendsTheTilesBack();
    void nothingToUndoAfterAWin();
    void historyAndHintsComeBackAfterAQuit();
    void hintMarksATileAndItsHome();
    void hintedWinSetsNoBestResult();
    void keysAreListed();

private:
    // A new main window on the test's data folder, active, with its timers
    // held: the test ticks them.
    MainWindow &openWindow();
    void deal(MainWindow &window, int columns, int rows);
    void press(MainWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

    // Read once and left unchanged; init() derives a copy with private folders from it for each
    // test.
    AppIdentity m_identity;
    std::unique_ptr<QTemporaryDir> m_folders;
    QString m_picture;
    // Declared after the folder, so the windows are destroyed first. The pointers keep the
    // references handed out by openWindow() valid when a second window makes the vector grow.
    std::vector<std::unique_ptr<MainWindow>> m_windows;
};

void TestUndoHint::initTestCase()
{
    m_identity = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
}

void TestUndoHint::init()
{
    m_folders = std::make_unique<QTemporaryDir>();
    // Comes before anything is written, so that the choice below and the windows' files land in
    // this test's own folder.
    setAppIdentity(withPrivateFolders(m_identity, *m_folders));
    writeAskBeforeAbandoning(false);
    m_picture = makeBoardPicture(*m_folders);
    // Seeding before each test gives it the same random sequence whether it runs alone or after
    // others.
    seedRandom(20261215);
}

void TestUndoHint::cleanup()
{
    // Runs after a failed test as well, so no window outlives the folder that the next init()
    // replaces.
    m_windows.clear();
}

MainWindow &TestUndoHint::openWindow()
{
    MainWindow &window = *m_windows.emplace_back(std::make_unique<MainWindow>(std::nullopt));
    // Held before the window shows, so no clock or glide tick slips in ahead of the test's own.
    holdTimers(window);
    window.show();
    // QVERIFY returns without a value, which a function returning a reference cannot do; hence a
    // warning, and the test goes on.
    if (!QTest::qWaitForWindowExposed(&window) || !waitForLoads(window))
        qWarning("the window did not come up");
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window is not active");
    return window;
}

void TestUndoHint::deal(MainWindow &window, int columns, int rows)
{
    part<QSpinBox>(window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(window, "rowsSpinBox")->setValue(rows);
    QTest::mouseClick(part<QPushButton>(window, "startGameButton"), Qt::LeftButton);
}

void TestUndoHint::press(MainWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Shortcuts reach the active window only.
    window.activateWindow();
    // On failure this leaves press() alone: the failure is recorded, but the calling test carries
    // on with its next line.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, key, modifiers);
    QCoreApplication::processEvents();
}

void TestUndoHint::undoAndRedoByKeys()
{
    MainWindow &window = openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 4, 4);
    // A copy, as are the two boards below: game() gives the live game, which the moves change.
    const Board dealt = window.game().board();
    QVERIFY(!enabled(window, "undoAction") && !enabled(window, "redoAction"));
    makeAMove(window);
    const Board afterOne = window.game().board();
    makeAMove(window);
    const Board afterTwo = window.game().board();
    // Each call is one second of play, so five of them give the "5 sec" checked next.
    for (int k = 0; k < 5; ++k)
        sessionOf(window).tickClock();
    QCOMPARE(statusOf(window), u"Moves: 2 (5 sec)"_s);
    QVERIFY(enabled(window, "undoAction") && !enabled(window, "redoAction"));

    // Back a move: the tiles glide back, the moves count down, the clock
    // goes on.
    press(window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(sessionOf(window).isGliding());
    // Checked before the glide has ended: the count drops from 2 to 1 as soon as the undo begins.
    QCOMPARE(statusOf(window), u"Moves: 1 (5 sec)"_s);
    // finishGlide() returns the steps it took; an undo of a landed move glides the whole way, more
    // than 30 steps.
    QVERIFY(finishGlide(window) > 30);
    QVERIFY(window.game().board() == afterOne);
    sessionOf(window).tickClock();
    QCOMPARE(statusOf(window), u"Moves: 1 (6 sec)"_s);
    // Back to the deal, and no further.
    press(window, Qt::Key_Z, Qt::ControlModifier);
    finishGlide(window);
    QVERIFY(window.game().board() == dealt);
    QCOMPARE(window.game().moves(), 0);
    QVERIFY(!enabled(window, "undoAction") && enabled(window, "redoAction"));
    // With the history used up the key does nothing: no glide starts, and the clock keeps its 6
    // seconds, since undo never winds time back.
    press(window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!sessionOf(window).isGliding());
    QCOMPARE(window.game().seconds(), 6);

    // Forward again, a move at a time.
    press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.game().moves(), 1);
    finishGlide(window);
    QVERIFY(window.game().board() == afterOne);
    press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    finishGlide(window);
    QVERIFY(window.game().board() == afterTwo);
    QCOMPARE(statusOf(window), u"Moves: 2 (6 sec)"_s);
    QVERIFY(!enabled(window, "redoAction"));

    // A new move after an undo leaves nothing to redo.
    part<QAction>(window, "undoAction")->trigger();
    finishGlide(window);
    QVERIFY(enabled(window, "redoAction"));
    makeAMove(window);
    QVERIFY(!enabled(window, "redoAction"));
    // The undo took 2 moves to 1, and the new move made it 2 again.
    QCOMPARE(window.game().moves(), 2);
}

void TestUndoHint::undoDuringAGlideSendsTheTilesBack()
{
    MainWindow &window = openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 5, 4);
    const Board dealt = window.game().board();
    const std::vector<Cell> shown = tilesShown(window.game());
    clickCell(window, shown[0]);
    clickCell(window, shown[1]);
    // Ten steps of a glide that takes over 30 in full, so the undo catches the tiles on their way.
    for (int k = 0; k < 10; ++k)
        sessionOf(window).advanceGlide();
    press(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.game().moves(), 0);
    // Back from where they were: about the ten steps they had gone.
    const int ticks = finishGlide(window);
    // A return from the far end would take over 30 steps, so 10 to 12 shows that the tiles turned
    // round where they were.
    QVERIFY2(ticks >= 10 && ticks <= 12, qPrintable(QString::number(ticks)));
    QVERIFY(window.game().board() == dealt);
    // The board shows the deal again, as freshly painted.
    QCOMPARE(boardOnScreen(window), boardPixels(window));
}

void TestUndoHint::nothingToUndoAfterAWin()
{
    MainWindow &window = openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 2, 2);
    // Must exist before the winning move: the win opens a modal message that would otherwise hold
    // the test up.
    ModalCloser closer;
    // Each pass sends one tile home, so four are enough for four tiles; the limit also ends the
    // loop if the game never counts as won.
    for (int move = 0; move < 4 && !window.game().isWon(); ++move) {
        const Cell tile = tilesShown(window.game()).front();
        clickCell(window, tile);
        clickCell(window, window.game().board().homeOf(tile));
        finishGlide(window);
    }
    QVERIFY(window.game().isWon());
    // A copy of the whole game, to show that neither key changes anything in it once it is won.
    const Game won = window.game();
    QVERIFY(!enabled(window, "undoAction") && !enabled(window, "hintAction"));
    press(window, Qt::Key_Z, Qt::ControlModifier);
    press(window, Qt::Key_H);
    QVERIFY(window.game() == won);
}

void TestUndoHint::historyAndHintsComeBackAfterAQuit()
{
    MainWindow &first = openWindow();
    QVERIFY(loadAndWait(first, m_picture));
    deal(first, 4, 3);
    const Board dealt = first.game().board();
    makeAMove(first);
    makeAMove(first);
    const Board afterTwo = first.game().board();
    // Leaves one move to undo and one to redo, so the saved game has to carry history in both
    // directions.
    press(first, Qt::Key_Z, Qt::ControlModifier);
    // Asked for while the undo still glides, and counted all the same.
    press(first, Qt::Key_H);
    finishGlide(first);
    sessionOf(first).tickClock();
    QCOMPARE(statusOf(first), u"Moves: 1 (1 sec)  Hints: 1"_s);
    const Game saved = first.game();
    QVERIFY(first.close());

    MainWindow &second = openWindow();
    QCOMPARE(second.game(), saved);
    QCOMPARE(statusOf(second), u"Moves: 1 (1 sec)  Hints: 1"_s);
    QVERIFY(enabled(second, "undoAction") && enabled(second, "redoAction"));
    // The undo starts the clock that waited for the player.
    press(second, Qt::Key_Z, Qt::ControlModifier);
    finishGlide(second);
    QVERIFY(second.game().board() == dealt);
    QVERIFY(part<QTimer>(second, "clockTimer")->isActive());
    press(second, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    finishGlide(second);
    press(second, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    finishGlide(second);
    QVERIFY(second.game().board() == afterTwo);
    // From 1 move the undo went to 0 and two redos to 2. The hint count stays at 1, as undo does
    // not give hints back.
    QCOMPARE(statusOf(second), u"Moves: 2 (1 sec)  Hints: 1"_s);
}

void TestUndoHint::hintMarksATileAndItsHome()
{
    MainWindow &window = openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    auto *board = part<BoardView>(window, "boardView");
    QVERIFY(!enabled(window, "hintAction")); // no game yet
    deal(window, 4, 4);
    QVERIFY(enabled(window, "hintAction"));
    // Asking the game directly does not count as a hint; only the key press below raises hints()
    // to 1.
    const std::optional<Hint> expected = window.game().hint();
    QVERIFY(expected);
    const QImage before = boardPixels(window);
    press(window, Qt::Key_H);
    QCOMPARE(board->hintMark(), expected);
    QCOMPARE(window.game().hints(), 1);
    // No seconds are shown while the clock stands at zero.
    QCOMPARE(statusOf(window), u"Moves: 0  Hints: 1"_s);
    // Both cells carry the outline: dark outside, light inside, whatever
    // the picture there.
    const QImage marked = boardOnScreen(window);
    // The screen, repainted in parts, must match a full repaint with the mark in it.
    QCOMPARE(marked, boardPixels(window));
    for (Cell cell : {expected->tile, expected->home}) {
        const QRect outline = board->hintMarkRect(cell);
        const QPoint middleOfTop(outline.center().x(), outline.top());
        QCOMPARE(marked.pixel(middleOfTop), qRgb(0, 0, 0));
        QCOMPARE(marked.pixel(middleOfTop + QPoint(0, 3)), qRgb(0xff, 0xe0, 0x3c));
        // The mark covers the cell's edge only; its middle still shows the picture as before.
        QVERIFY(marked.pixel(outline.center()) == before.pixel(outline.center()));
    }
    // A picked tile, when there is one, is the one pointed at.
    const Cell picked = tilesShown(window.game()).back();
    clickCell(window, picked);
    press(window, Qt::Key_H);
    QCOMPARE(board->hintMark()->tile, picked);
    QCOMPARE(window.game().hints(), 2);
    QCOMPARE(statusOf(window), u"Moves: 0  Hints: 2"_s);
    // Gone after its time, the board as it was.
    QVERIFY(QTest::qWaitFor([&] { return !board->hintMark(); }, BoardView::HintMarkMs + 3000));
    QCOMPARE(boardOnScreen(window), boardPixels(window));

    // A long game's status line is shown whole, the window as wide as ever.
    const QSize size = window.size();
    for (int k = 0; k < 10000; ++k)
        sessionOf(window).tickClock();
    // Lets the layout take in the longer text before the widths are measured.
    QCoreApplication::processEvents();
    auto *status = part<QLabel>(window, "statusLabel");
    QCOMPARE(status->text(), u"Moves: 0 (10000 sec)  Hints: 2"_s);
    QVERIFY(status->width() >= status->sizeHint().width());
    QCOMPARE(window.size(), size);
}

void TestUndoHint::hintedWinSetsNoBestResult()
{
    MainWindow &window = openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 3, 3);
    // The one counted hint. The loop below asks the game itself, which adds none, so a single key
    // press is enough to rule out a best result.
    press(window, Qt::Key_H);
    ModalCloser closer;
    // Solved by following the hints, a hint a move.
    for (int move = 0; move < 20 && !window.game().isWon(); ++move) {
        const std::optional<Hint> hint = window.game().hint();
        // Guards the dereferences below: an unsolved game must have a hint to give.
        QVERIFY(hint);
        clickCell(window, hint->tile);
        clickCell(window, hint->home);
        finishGlide(window);
    }
    QVERIFY(window.game().isWon());
    QCOMPARE(closer.seen.size(), 1);
    // The number of moves depends on the deal, so it is read from the game; the time is 0:00
    // because the test never ticks the clock.
    QCOMPARE(closer.seen[0].text,
        u"You win!\nMoves: %1\nTime: 0:00\nNo best result: a hint was used."_s.arg(window.game().moves()));
    QVERIFY(!QFile::exists(appIdentity().dataFolder + u"best-results.txt"_s));
    QVERIFY(!QFile::exists(appIdentity().dataFolder + u"saved-game.txt"_s));
}

void TestUndoHint::keysAreListed()
{
    MainWindow &window = openWindow();
    QStringList rows;
    // Queued before the dialog opens, because trigger() does not return until the dialog closes;
    // the dialog's own event loop runs this.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        // Without a dialog the list stays empty, and the checks at the end fail instead of a null
        // pointer being used.
        if (!dialog)
            return;
        if (const auto *table = dialog->findChild<QTableWidget *>(u"shortcutsTable"_s))
            for (int i = 0; i < table->rowCount(); ++i)
                rows << table->item(i, 0)->text() + u" = "_s + table->item(i, 1)->text();
        // Closes the dialog, which lets trigger() return.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    part<QAction>(window, "keyboardShortcutsAction")->trigger();
    for (const QString &row :
        {u"Ctrl+Z = Undo"_s, u"Ctrl+Shift+Z = Redo"_s, u"H = Hint: mark a misplaced tile and its home"_s})
        QVERIFY2(rows.contains(row), qPrintable(rows.join(u"; "_s)));
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is declared in a source file, not a header.
QTEST_MAIN(TestUndoHint)
#include "tst_undohint.moc"
