// Playing by keyboard through the real window: the focus mark, picks by
// Space and Enter, Escape, a whole game won without the mouse, the peek at
// the whole picture, and the board as assistive tools see it.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "board/keyhold.h"
#include "board/tilenumbers.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

namespace {
QPoint centreOf(const MainWindow &window, Cell cell)
{
    return window.game().geometry().tileRect(cell).center();
}

// Counts the pixels of `area` that are exactly `colour`.
int countColour(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// "Row 1, column 2, tile 7" and what follows, for the tile standing in
// `cell` now.
QString cellName(const MainWindow &window, Cell cell, const char *after = "")
{
    const Game &game = window.game();
    return QStringLiteral("Row %1, column %2, tile %3")
               .arg(cell.row + 1)
               .arg(cell.column + 1)
               .arg(tileNumber(game.board().homeOf(cell), game.geometry()))
        + QLatin1String(after);
}

enum class PeekRoute { Key, KeyInSpinBox, MenuItem };

// What the board told assistive tools, in order, with the name of the cell
// each event was about as it was at that moment.
struct SeenAccessibleEvent {
    QAccessible::Event type;
    int child;
    QString name;
};
QList<SeenAccessibleEvent> seenAccessibleEvents;
QObject *watchedForAccessibility = nullptr;

void recordAccessibleEvent(QAccessibleEvent *event)
{
    if (event->object() != watchedForAccessibility)
        return;
    QString name;
    if (event->child() >= 0)
        if (QAccessibleInterface *cell = event->accessibleInterface())
            name = cell->text(QAccessible::Name);
    seenAccessibleEvents.append({event->type(), event->child(), name});
}

QList<SeenAccessibleEvent> seenOfType(QAccessible::Event type)
{
    QList<SeenAccessibleEvent> seen;
    for (const SeenAccessibleEvent &event : seenAccessibleEvents)
        if (event.type == type && (event.child >= 0 || type != QAccessible::Focus))
            seen.append(event);
    return seen;
}
} // namespace

Q_DECLARE_METATYPE(PeekRoute)

class TestKeyPlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void markShowsWhileTheKeyboardHasTheBoard();
    void keyboardAloneWinsAGame_data();
    void keyboardAloneWinsAGame();
    void escapeDropsTheFirstPick();
    void peekShowsTheWholePicture_data();
    void peekShowsTheWholePicture();
    void accessibleTableFollowsTheMark();
    void accessibleEventsFollowTheMark();

private:
    void deal(int columns, int rows);
    // Tab from the window's first control until the board has the keyboard.
    void tabToBoard();
    // A key typed to whatever has the keyboard, and the repaints after it.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Arrow keys alone, column first, then row.
    void moveMarkTo(Cell cell);

    QTemporaryDir m_dir;
    QString m_picture;
    MainWindow *m_window = nullptr;
};

void TestKeyPlay::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
    m_picture = makeBoardPicture(m_dir);
}

void TestKeyPlay::init()
{
    m_window = new MainWindow(std::nullopt);
    holdTimers(*m_window);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(loadAndWait(*m_window, m_picture));
    seedRandom(20261215);
}

void TestKeyPlay::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestKeyPlay::deal(int columns, int rows)
{
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(rows);
    m_window->startGame();
    QCoreApplication::processEvents();
}

void TestKeyPlay::type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QCoreApplication::processEvents();
}

void TestKeyPlay::tabToBoard()
{
    part<QPushButton>(*m_window, "startGameButton")->setFocus(Qt::OtherFocusReason);
    for (int tabs = 0; tabs < 10 && !part<BoardView>(*m_window, "boardView")->hasFocus(); ++tabs)
        type(Qt::Key_Tab);
    QVERIFY(part<BoardView>(*m_window, "boardView")->hasFocus());
}

void TestKeyPlay::moveMarkTo(Cell cell)
{
    for (int keys = 0; keys < 40 && part<BoardView>(*m_window, "boardView")->focusCell() != cell; ++keys) {
        const Cell at = part<BoardView>(*m_window, "boardView")->focusCell();
        type(at.column < cell.column      ? Qt::Key_Right
                : at.column > cell.column ? Qt::Key_Left
                : at.row < cell.row       ? Qt::Key_Down
                                          : Qt::Key_Up);
    }
    QCOMPARE(part<BoardView>(*m_window, "boardView")->focusCell(), cell);
}

void TestKeyPlay::markShowsWhileTheKeyboardHasTheBoard()
{
    deal(4, 4);
    BoardView *view = part<BoardView>(*m_window, "boardView");
    const QImage mouseLook = boardPixels(*m_window);

    // Tab brings the mark, on the first cell, and nothing else changes.
    tabToBoard();
    QVERIFY(view->isFocusMarkShown());
    QImage pixels = boardPixels(*m_window);
    const QRect first = view->focusMarkRect(Cell {0, 0});
    QCOMPARE(differingArea(mouseLook, pixels), first);
    // Black and white, never the red of a pick.
    QVERIFY(countColour(pixels, first, qRgb(0, 0, 0)) > 0);
    QVERIFY(countColour(pixels, first, qRgb(255, 255, 255)) > 0);
    QCOMPARE(countColour(pixels, first, qRgb(255, 0, 0)), 0);
    QCOMPARE(boardOnScreen(*m_window), pixels);

    // An arrow moves it; the repaint of the two marks leaves the screen
    // exactly as a full repaint would.
    type(Qt::Key_Right);
    type(Qt::Key_Down);
    pixels = boardPixels(*m_window);
    QCOMPARE(differingArea(mouseLook, pixels), view->focusMarkRect(Cell {1, 1}));
    QCOMPARE(boardOnScreen(*m_window), pixels);

    // Tab on: the board loses the keyboard and the mark; Shift+Tab back.
    type(Qt::Key_Tab);
    QVERIFY(!view->hasFocus());
    QCOMPARE(boardPixels(*m_window), mouseLook);
    QCOMPARE(boardOnScreen(*m_window), mouseLook);
    type(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(view->hasFocus());
    QCOMPARE(differingArea(mouseLook, boardPixels(*m_window)), view->focusMarkRect(Cell {1, 1}));

    // A click hides the mark, so mouse play looks as it always has; the
    // keyboard goes on from the cell clicked.
    const Cell clicked {2, 3};
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(*m_window, clicked));
    QCoreApplication::processEvents();
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(clicked));
    QVERIFY(!view->isFocusMarkShown());
    const QImage picked = boardPixels(*m_window);
    QCOMPARE(differingArea(mouseLook, picked), m_window->game().geometry().frameRect(clicked) & view->rect());
    QCOMPARE(boardOnScreen(*m_window), picked);
    type(Qt::Key_Left);
    QCOMPARE(view->focusCell(), (Cell {1, 3}));
    QCOMPARE(differingArea(picked, boardPixels(*m_window)), view->focusMarkRect(Cell {1, 3}));
    QCOMPARE(boardOnScreen(*m_window), boardPixels(*m_window));
}

void TestKeyPlay::keyboardAloneWinsAGame_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("3 x 3") << 3 << 3;
    QTest::newRow("5 x 2") << 5 << 2;
}

void TestKeyPlay::keyboardAloneWinsAGame()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    // Start Game from the keyboard too: its button takes Space.
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(rows);
    part<QPushButton>(*m_window, "startGameButton")->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Space);
    QCOMPARE(m_window->game().geometry().columns, columns);
    QCOMPARE(m_window->game().geometry().rows, rows);
    tabToBoard();
    ModalCloser closer;
    QSignalSpy pictureClicks(part<BoardView>(*m_window, "boardView"), &BoardView::pictureClicked);
    int moves = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell home {column, row};
            const Cell from = cellHolding(m_window->game(), home);
            if (from == home)
                continue;
            moveMarkTo(home);
            type(Qt::Key_Space);
            QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(home));
            moveMarkTo(from);
            type(Qt::Key_Return);
            ++moves;
            QCOMPARE(m_window->game().moves(), moves);
            QCOMPARE(finishGlide(*m_window), 34);
            QCOMPARE(boardOnScreen(*m_window), boardPixels(*m_window));
            // The part now home is the picture: picking there beeps, as a
            // click does, and picks nothing.
            if (m_window->game().isWon())
                continue;
            moveMarkTo(home);
            const int beeps = int(pictureClicks.size());
            type(Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(pictureClicks.size(), beeps + 1);
            QVERIFY(!m_window->game().firstPick());
        }
    }
    QVERIFY(m_window->game().isWon());
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("You win!"));
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: %1 ").arg(moves));
    // Once won, the picture stands alone: no mark over it.
    QVERIFY(!part<BoardView>(*m_window, "boardView")->isFocusMarkShown());
    const QImage picture = pixelsOf(part<BoardView>(*m_window, "boardView")->shownPicture());
    QCOMPARE(boardPixels(*m_window), picture);
    QCOMPARE(boardOnScreen(*m_window), picture);
}

void TestKeyPlay::escapeDropsTheFirstPick()
{
    deal(4, 4);
    tabToBoard();
    const QImage unpicked = boardPixels(*m_window);
    type(Qt::Key_Space);
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(Cell {0, 0}));
    QCOMPARE(differingArea(unpicked, boardPixels(*m_window)), m_window->game().geometry().frameRect(Cell {0, 0}));

    type(Qt::Key_Escape);
    QVERIFY(!m_window->game().firstPick());
    QCOMPARE(m_window->game().moves(), 0);
    QCOMPARE(boardPixels(*m_window), unpicked);
    QCOMPARE(boardOnScreen(*m_window), unpicked);
    type(Qt::Key_Escape); // nothing left to drop
    QVERIFY(!m_window->game().firstPick());
    // Space on the picked tile lets it go too, as a click there does.
    type(Qt::Key_Space);
    type(Qt::Key_Space);
    QVERIFY(!m_window->game().firstPick());
    QCOMPARE(boardPixels(*m_window), unpicked);

    // The dropped tile can be picked again; Ctrl+Right jumps to the next tile
    // (a deal leaves only the last part home, so (1,0) holds one), which
    // completes the move.
    type(Qt::Key_Space);
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(Cell {0, 0}));
    type(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(part<BoardView>(*m_window, "boardView")->focusCell(), (Cell {1, 0}));
    type(Qt::Key_Space);
    QCOMPARE(m_window->game().moves(), 1);
    QVERIFY(sessionOf(*m_window).isGliding());
}

void TestKeyPlay::peekShowsTheWholePicture_data()
{
    QTest::addColumn<PeekRoute>("route");
    QTest::newRow("P held on the board") << PeekRoute::Key;
    QTest::newRow("P held in a spin box") << PeekRoute::KeyInSpinBox;
    QTest::newRow("Game > Peek") << PeekRoute::MenuItem;
}

void TestKeyPlay::peekShowsTheWholePicture()
{
    QFETCH(PeekRoute, route);
    deal(4, 4);
    tabToBoard();
    BoardView *view = part<BoardView>(*m_window, "boardView");
    auto *peekKey = m_window->findChild<KeyHold *>();
    QVERIFY(peekKey);
    QSignalSpy holds(peekKey, &KeyHold::heldChanged);
    // A glide under way, and a pick waiting for it to land.
    type(Qt::Key_Space);
    type(Qt::Key_Right);
    type(Qt::Key_Space);
    sessionOf(*m_window).advanceGlide();
    type(Qt::Key_Down);
    type(Qt::Key_Space);
    QVERIFY(sessionOf(*m_window).isGliding());
    const int spinValue = part<QSpinBox>(*m_window, "columnsSpinBox")->value();
    if (route == PeekRoute::KeyInSpinBox)
        part<QSpinBox>(*m_window, "columnsSpinBox")->setFocus(Qt::TabFocusReason);

    const QImage picture = pixelsOf(view->shownPicture());
    const auto startPeek = [&] {
        if (route == PeekRoute::MenuItem)
            part<QAction>(*m_window, "peekAction")->trigger();
        else
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_P);
        QCoreApplication::processEvents();
    };
    const auto endPeek = [&] {
        if (route == PeekRoute::MenuItem)
            part<QAction>(*m_window, "peekAction")->trigger();
        else
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_P);
        QCoreApplication::processEvents();
    };
    startPeek();
    QVERIFY(view->isPeeking());
    QCOMPARE(boardPixels(*m_window), picture);
    QCOMPARE(boardOnScreen(*m_window), picture);
    if (route != PeekRoute::MenuItem) {
        // A held key repeats as a release and a press, marked as repeats
        // or, from some X servers, not: the peek stays, without a flicker.
        for (bool marked : {true, false, true, false}) {
            for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent event(type, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"), marked);
                QApplication::sendEvent(QApplication::focusWidget(), &event);
            }
            QCoreApplication::processEvents();
            QVERIFY(view->isPeeking());
        }
        QCOMPARE(holds.size(), 1);
        QCOMPARE(boardOnScreen(*m_window), picture);
    }

    // The game goes on underneath: the glide ends, the clock runs; picks by
    // key or click are not taken.
    QCOMPARE(finishGlide(*m_window), 33);
    // The pick made during the glide waits on its tile.
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(Cell {1, 1}));
    sessionOf(*m_window).tickClock();
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 1 (1 sec)"));
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
    const Game underneath = m_window->game();
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(*m_window, Cell {2, 2}));
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(*m_window, Cell {3, 2}));
    view->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Space);
    type(Qt::Key_Right);
    type(Qt::Key_Space);
    QVERIFY(m_window->game() == underneath);
    QCOMPARE(boardOnScreen(*m_window), picture);
    if (route == PeekRoute::KeyInSpinBox)
        part<QSpinBox>(*m_window, "columnsSpinBox")->setFocus(Qt::TabFocusReason);

    endPeek();
    // A release takes effect once no repeat follows it.
    QTRY_VERIFY(!view->isPeeking());
    QCOMPARE(part<QSpinBox>(*m_window, "columnsSpinBox")->value(), spinValue);
    const QImage board = boardPixels(*m_window);
    QVERIFY(board != picture);
    QCOMPARE(boardOnScreen(*m_window), board);
    // Picks are taken again: the mark is on the waiting pick, which Space
    // lets go and picks afresh.
    view->setFocus(Qt::TabFocusReason);
    QCOMPARE(view->focusCell(), (Cell {1, 1}));
    type(Qt::Key_Space);
    QVERIFY(!m_window->game().firstPick());
    type(Qt::Key_Space);
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(view->focusCell()));
}

void TestKeyPlay::accessibleTableFollowsTheMark()
{
    BoardView *view = part<BoardView>(*m_window, "boardView");
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(view);
    QVERIFY(board);
    QCOMPARE(board->role(), QAccessible::Table);
    QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Board"));
    QAccessibleTableInterface *table = board->tableInterface();
    QVERIFY(table);
    QCOMPARE(board->childCount(), 0); // no game yet

    deal(4, 3);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(board->childCount(), 12);
    QAccessibleInterface *second = table->cellAt(0, 1);
    QVERIFY(second);
    QCOMPARE(second->role(), QAccessible::Cell);
    // A deal leaves only the last part home.
    QCOMPARE(second->text(QAccessible::Name), cellName(*m_window, Cell {1, 0}));
    QCOMPARE(board->indexOfChild(second), 1);
    QCOMPARE(board->child(1), second);
    const QRect frame = m_window->game().geometry().frameRect(Cell {1, 0});
    QCOMPARE(second->rect(), QRect(view->mapToGlobal(frame.topLeft()), frame.size()));
    QCOMPARE(board->childAt(second->rect().center().x(), second->rect().center().y()), second);
    // Without the keyboard, no cell has the focus (a deal gives the board
    // the keyboard; the button takes it back here).
    part<QPushButton>(*m_window, "startGameButton")->setFocus(Qt::OtherFocusReason);
    QVERIFY(!board->focusChild());

    // The focus follows the mark; the pick shows in the name and as selected.
    tabToBoard();
    type(Qt::Key_Right);
    QCOMPARE(board->focusChild(), second);
    QVERIFY(second->state().focused);
    QVERIFY(!table->cellAt(0, 0)->state().focused);
    type(Qt::Key_Space);
    QCOMPARE(second->text(QAccessible::Name), cellName(*m_window, Cell {1, 0}, ", picked"));
    QVERIFY(second->state().selected);
    QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *> {second});
    // Its part brought home.
    const Cell holder = cellHolding(m_window->game(), Cell {1, 0});
    moveMarkTo(holder);
    QCOMPARE(board->focusChild(), table->cellAt(holder.row, holder.column));
    type(Qt::Key_Space);
    finishGlide(*m_window);
    QCOMPARE(second->text(QAccessible::Name), QStringLiteral("Row 1, column 2, tile 2, home"));
    QVERIFY(!second->state().selected);

    // What happened is told by the notification in the status bar: the
    // landing, then a hint.
    auto *announcer = m_window->findChild<QLabel *>(QStringLiteral("announcer"));
    QVERIFY(announcer);
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(told->role(), QAccessible::Notification);
    QVERIFY(told->text(QAccessible::Name).startsWith(QLatin1String("Row 1, column 2, tile 2, home; ")));
    type(Qt::Key_H);
    const std::optional<Hint> hint = m_window->game().hint();
    QVERIFY(hint);
    QCOMPARE(told->text(QAccessible::Name),
        QStringLiteral("Hint: tile %1, in row %2, column %3, belongs in row %4, column %5")
            .arg(tileNumber(hint->home, m_window->game().geometry()))
            .arg(hint->tile.row + 1)
            .arg(hint->tile.column + 1)
            .arg(hint->home.row + 1)
            .arg(hint->home.column + 1));

    // A smaller board: cells beyond it are gone.
    QAccessibleInterface *corner = table->cellAt(2, 3);
    QVERIFY(corner && corner->isValid());
    deal(2, 2);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(board->childCount(), 4);
    QVERIFY(!corner->isValid());
    QVERIFY(!table->cellAt(2, 3));
}

void TestKeyPlay::accessibleEventsFollowTheMark()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("Qt sends accessibility events only where an assistive-technology bus listens: "
              "tests/board/atspi_session.sh runs this test on one");
    QTRY_VERIFY(QAccessible::isActive());
    deal(3, 3);
    seenAccessibleEvents.clear();
    watchedForAccessibility = part<BoardView>(*m_window, "boardView");
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(recordAccessibleEvent);
    const auto restore = qScopeGuard([before] {
        QAccessible::installUpdateHandler(before);
        watchedForAccessibility = nullptr;
    });

    const QString firstName = cellName(*m_window, Cell {0, 0});
    const QString secondName = cellName(*m_window, Cell {1, 0});
    tabToBoard();
    type(Qt::Key_Right);
    type(Qt::Key_Space);
    const Cell holder = cellHolding(m_window->game(), Cell {1, 0});
    moveMarkTo(holder);
    const QString holderName = cellName(*m_window, holder);
    type(Qt::Key_Return);
    finishGlide(*m_window);

    // The focus went with the mark, cell by cell, named as it was reached.
    const QList<SeenAccessibleEvent> focus = seenOfType(QAccessible::Focus);
    QVERIFY(focus.size() >= 3);
    QCOMPARE(focus[0].child, 0);
    QCOMPARE(focus[0].name, firstName);
    QCOMPARE(focus[1].child, 1);
    QCOMPARE(focus[1].name, secondName);
    QCOMPARE(focus.last().child, holder.row * 3 + holder.column);
    // The pick, and the move that brings its part home (made at once, while
    // the tiles are still on their way), renamed the cell each time; the
    // move renamed the other cell too, by the tile it got.
    QList<QString> renamed;
    QList<QString> holderRenamed;
    for (const SeenAccessibleEvent &event : seenOfType(QAccessible::NameChanged)) {
        if (event.child == 1)
            renamed.append(event.name);
        if (event.child == holder.row * 3 + holder.column)
            holderRenamed.append(event.name);
    }
    QCOMPARE(renamed,
        (QList<QString> {secondName + QLatin1String(", picked"), QStringLiteral("Row 1, column 2, tile 2, home")}));
    QCOMPARE(holderRenamed, QList<QString> {cellName(*m_window, holder)});
    QVERIFY(holderRenamed[0] != holderName);

    // A new board of another size: the table starts afresh.
    QVERIFY(seenOfType(QAccessible::TableModelChanged).isEmpty());
    deal(4, 4);
    QCOMPARE(seenOfType(QAccessible::TableModelChanged).size(), 1);
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestKeyPlay t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_keyplay.moc"
