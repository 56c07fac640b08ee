// Playing through the real window: Start Game, picks by mouse clicks on the
// board, the glide, the clock and the win, and what the board shows.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "gamefixture.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAccessible>
#include <QColorSpace>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>

namespace {
// The picture the tiles are cut from.
QImage shownPicture(const MainWindow &window)
{
    return pixelsOf(part<BoardView>(window, "boardView")->shownPicture());
}

QPoint centreOf(const MainWindow &window, Cell cell)
{
    return window.game().geometry().tileRect(cell).center();
}

// A left click, and the repaints the event loop would do before the next
// input. A null point clicks the centre.
void click(QWidget *widget, QPoint point = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
}

void clickAt(MainWindow &window, QPoint point)
{
    click(part<BoardView>(window, "boardView"), point);
}

void clickCell(MainWindow &window, Cell cell)
{
    clickAt(window, centreOf(window, cell));
}

// One tick of the glide timer, and the repaint that follows it before the
// next tick, as when the timer drives the glide.
void stepGlide(MainWindow &window)
{
    sessionOf(window).advanceGlide();
    QCoreApplication::processEvents();
}

// A picture of `side` pixels saved as PNG in `dir`, each pixel from `colour`.
QString savedPicture(
    const QTemporaryDir &dir, const QString &name, int side, const std::function<QRgb(int, int)> &colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, colour(x, y));
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

bool hasRed(const QImage &image, QPoint p)
{
    return image.pixel(p) == qRgb(255, 0, 0);
}

// Every tile shows exactly its part of the shown picture (as far as the board
// shows it: the last column and row reach past its edge), and every cell at
// home shows the picture itself. The picked tile's edge lies under the
// pick's mark, four pixels at the usual size.
void verifyTilesShowTheirParts(const MainWindow &window, const QImage &pixels)
{
    const Game &game = window.game();
    const BoardGeometry &g = game.geometry();
    const QImage shown = shownPicture(window);
    for (Cell cell : game.board().stackingOrder()) {
        const QRect tile = g.tileRect(cell);
        const int marked = cell == game.firstPick() ? 4 : 0;
        const QRect visible = tile.adjusted(marked, marked, -marked, -marked) & pixels.rect();
        const QPoint source = game.showsTile(cell) ? g.partRect(game.board().homeOf(cell)).topLeft() : tile.topLeft();
        const QRect part(source + (visible.topLeft() - tile.topLeft()), visible.size());
        if (pixels.copy(visible) != shown.copy(part))
            QFAIL(qPrintable(QStringLiteral("cell %1,%2 shows the wrong pixels").arg(cell.column).arg(cell.row)));
    }
}
} // namespace

class TestPlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startGameDealsTheChosenBoard_data();
    void startGameDealsTheChosenBoard();
    void firstPickFramesTileAndRepeatClickLetsGo();
    void frameLinesSwallowClicks();
    void adjacentGlideStepsAndSwaps();
    void cornerGlideDrawsBOverA();
    void pickDuringGlideWaitsForLanding();
    void glideSpeedIsRememberedAndTimesTheGlide();
    void tileNumbersAreRemembered();
    void clockAndMoveStatus();
    void wholeGameThroughClicksWinsOnce_data();
    void wholeGameThroughClicksWinsOnce();
    void loadDuringGlideStopsIt();
    void startGameDuringGlideReplacesBoard();
    void countsFromSpinBoxesAreLimited_data();
    void countsFromSpinBoxesAreLimited();
    void tilesThatLookAlikeWinWhenTheBoardLooksWhole();
    void tilesAllAlikeAreRefused();

private:
    void deal(int columns, int rows);

    QTemporaryDir m_dir;
    QString m_picture;
    MainWindow *m_window = nullptr;
};

void TestPlay::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    // These tests replace games in progress on purpose, as a player who
    // answered the question with "Don't ask again".
    writeAskBeforeAbandoning(false);
    m_picture = makeBoardPicture(m_dir);
}

void TestPlay::init()
{
    m_window = new MainWindow(std::nullopt);
    holdTimers(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(loadAndWait(*m_window, m_picture));
    seedRandom(20261214);
}

void TestPlay::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestPlay::deal(int columns, int rows)
{
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(rows);
    click(part<QPushButton>(*m_window, "startGameButton"));
}

void TestPlay::startGameDealsTheChosenBoard_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("4 x 4") << 4 << 4;
    QTest::newRow("2 x 2") << 2 << 2;
    QTest::newRow("7 x 3, parts not dividing the picture") << 7 << 3;
    QTest::newRow("10 x 10") << 10 << 10;
}

void TestPlay::startGameDealsTheChosenBoard()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    deal(columns, rows);
    const Game &game = m_window->game();
    QCOMPARE(game.geometry(), (BoardGeometry {QSize(600, 600), columns, rows}));
    QCOMPARE(game.moves(), 0);
    QVERIFY(!game.firstPick() && !sessionOf(*m_window).isGliding());
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 0"));
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
    QVERIFY(!part<QTimer>(*m_window, "glideTimer")->isActive());
    int tiles = 0;
    for (Cell cell : game.board().stackingOrder())
        tiles += game.showsTile(cell);
    QVERIFY(tiles >= columns * rows - 1); // only the last part may be dealt home
    const QImage pixels = boardPixels(*m_window);
    verifyTilesShowTheirParts(*m_window, pixels);
    QCOMPARE(boardOnScreen(*m_window), pixels);
}

void TestPlay::firstPickFramesTileAndRepeatClickLetsGo()
{
    deal(4, 4);
    const Cell a {0, 0};
    QVERIFY(m_window->game().showsTile(a));
    QSignalSpy tileClicks(part<BoardView>(*m_window, "boardView"), &BoardView::tileClicked);
    clickCell(*m_window, a);
    QCOMPARE(tileClicks.size(), 1);
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(a));

    // The red band lies around the tile, inside its black edge; the tile
    // still shows its part.
    const QRect frame = m_window->game().geometry().frameRect(a).adjusted(1, 1, -1, -1);
    const QImage pixels = boardPixels(*m_window);
    for (QPoint p : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight(),
             QPoint(frame.center().x(), frame.top()), QPoint(frame.left(), frame.center().y())})
        QVERIFY2(hasRed(pixels, p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    QVERIFY(!hasRed(pixels, frame.topLeft() - QPoint(1, 1)));
    QVERIFY(!hasRed(pixels, frame.topLeft() + QPoint(4, 4)));
    verifyTilesShowTheirParts(*m_window, pixels);
    QCOMPARE(boardOnScreen(*m_window), pixels);

    // A click on the frame's area, on the tile or on its lines, lets the
    // pick go; no move is made.
    for (QPoint p : {centreOf(*m_window, a), QPoint(frame.left(), frame.center().y()), frame.bottomRight()}) {
        clickAt(*m_window, p);
        QVERIFY(!m_window->game().firstPick());
        QVERIFY(!hasRed(boardPixels(*m_window), frame.topLeft()));
        clickCell(*m_window, a);
        QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(a));
    }
    QCOMPARE(m_window->game().moves(), 0);
    QVERIFY(!part<QTimer>(*m_window, "glideTimer")->isActive());

    // The pick is there: the next tile makes the move.
    clickCell(*m_window, Cell {1, 0});
    QCOMPARE(m_window->game().moves(), 1);
    QVERIFY(part<QTimer>(*m_window, "glideTimer")->isActive());
}

void TestPlay::frameLinesSwallowClicks()
{
    deal(4, 4);
    QSignalSpy tileClicks(part<BoardView>(*m_window, "boardView"), &BoardView::tileClicked);
    QSignalSpy pictureClicks(part<BoardView>(*m_window, "boardView"), &BoardView::pictureClicked);
    const BoardGeometry &g = m_window->game().geometry();
    // The line between the two top-left tiles, and the board's outer edge.
    // (QTest takes a click at 0,0 for one at the centre.)
    const Cell cell {1, 0};
    QVERIFY(m_window->game().showsTile(cell) && m_window->game().showsTile(Cell {0, 0}));
    const int middle = g.frameRect(cell).center().y();
    for (QPoint p : {QPoint(g.frameRect(cell).left(), middle), QPoint(0, middle)})
        clickAt(*m_window, p);
    QCOMPARE(tileClicks.size(), 0);
    QCOMPARE(pictureClicks.size(), 0);
    QVERIFY(!m_window->game().firstPick());
    // One pixel inside is the tile.
    clickAt(*m_window, QPoint(g.tileRect(cell).left(), middle));
    QCOMPARE(tileClicks.size(), 1);
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(cell));
}

void TestPlay::adjacentGlideStepsAndSwaps()
{
    deal(4, 4);
    const Cell a {0, 1};
    const Cell b {1, 1};
    const Game dealt = m_window->game();
    const BoardGeometry &g = dealt.geometry();
    const QImage shown = shownPicture(*m_window);
    const QRect partA = g.partRect(dealt.board().homeOf(a));
    const QRect partB = g.partRect(dealt.board().homeOf(b));
    clickCell(*m_window, a);
    clickCell(*m_window, b);
    QCOMPARE(m_window->game().moves(), 1);
    QVERIFY(part<QTimer>(*m_window, "glideTimer")->isActive());
    QVERIFY(sessionOf(*m_window).motion().glide);

    // One step of 151 * 0.03 = 4.53 pixels each way; B is drawn over A
    // where they overlap.
    stepGlide(*m_window);
    QImage pixels = boardPixels(*m_window);
    QCOMPARE(pixels.copy(147, 152, 150, 150), shown.copy(partB));
    QCOMPARE(pixels.copy(6, 152, 141, 150), shown.copy(partA.x(), partA.y(), 141, 150));
    // The cells they left are covered in white.
    QCOMPARE(pixels.pixel(2, 153), qRgb(255, 255, 255));
    QCOMPARE(pixels.pixel(300, 153), qRgb(255, 255, 255));
    QCOMPARE(boardOnScreen(*m_window), pixels);

    const int ticks = 1 + finishGlide(*m_window);
    QCOMPARE(ticks, 34);
    const Game &game = m_window->game();
    QVERIFY(!sessionOf(*m_window).isGliding());
    QVERIFY(!game.firstPick());
    QCOMPARE(game.board().homeOf(a), dealt.board().homeOf(b));
    QCOMPARE(game.board().homeOf(b), dealt.board().homeOf(a));
    pixels = boardPixels(*m_window);
    verifyTilesShowTheirParts(*m_window, pixels);
    QCOMPARE(boardOnScreen(*m_window), pixels);
}

void TestPlay::cornerGlideDrawsBOverA()
{
    const Cell a {0, 0};
    const Cell b {3, 3};
    deal(4, 4);
    // The far corner is the one part the shuffle may leave at home.
    for (int again = 0; again < 20 && !m_window->game().showsTile(b); ++again)
        click(part<QPushButton>(*m_window, "startGameButton"));
    QVERIFY(m_window->game().showsTile(b));
    const Game dealt = m_window->game();
    const BoardGeometry &g = dealt.geometry();
    const QImage shown = shownPicture(*m_window);
    clickCell(*m_window, a);
    clickCell(*m_window, b);
    for (int k = 0; k < 17; ++k)
        stepGlide(*m_window);

    // Past the middle of the diagonal: A has crossed B, and B lies on top.
    const Glide glide = *sessionOf(*m_window).motion().glide;
    QVERIFY(glide.position(0).x() > glide.position(1).x());
    const QPoint crossing(300, 300);
    const QPoint inB = g.partRect(dealt.board().homeOf(b)).topLeft() + (crossing - glide.position(1));
    const QPoint inA = g.partRect(dealt.board().homeOf(a)).topLeft() + (crossing - glide.position(0));
    QVERIFY(shown.pixel(inB) != shown.pixel(inA));
    const QImage pixels = boardPixels(*m_window);
    QCOMPARE(pixels.pixel(crossing), shown.pixel(inB));
    QCOMPARE(pixels.copy(QRect(glide.position(1), g.tileSize())), shown.copy(g.partRect(dealt.board().homeOf(b))));
    QCOMPARE(boardOnScreen(*m_window), pixels);
}

void TestPlay::pickDuringGlideWaitsForLanding()
{
    deal(4, 4);
    const Cell a {0, 0}, b {1, 0}, other {2, 2};
    QVERIFY(m_window->game().showsTile(other));
    clickCell(*m_window, a);
    clickCell(*m_window, b);
    stepGlide(*m_window);
    const Glide glide = *sessionOf(*m_window).motion().glide;
    const BoardGeometry &g = m_window->game().geometry();

    // A tile picked in flight is framed and kept; the glide goes on, no
    // move counted. The same tile again lets it go.
    clickCell(*m_window, other);
    QCOMPARE(sessionOf(*m_window).motion().keptPick, std::optional<Cell>(other));
    QVERIFY(hasRed(boardPixels(*m_window), g.frameRect(other).topLeft() + QPoint(1, 1)));
    clickCell(*m_window, other);
    QVERIFY(!sessionOf(*m_window).motion().keptPick);
    QVERIFY(!hasRed(boardPixels(*m_window), g.frameRect(other).topLeft() + QPoint(1, 1)));
    QCOMPARE(*sessionOf(*m_window).motion().glide, glide);
    QCOMPARE(m_window->game().moves(), 1);

    // The moving tile B, clicked where it is now, is picked where it lands:
    // in A's cell. The latest pick is the one kept.
    clickCell(*m_window, other);
    clickAt(*m_window, QRect(glide.position(1), g.tileSize()).center());
    QCOMPARE(sessionOf(*m_window).motion().keptPick, std::optional<Cell>(a));
    QCOMPARE(*sessionOf(*m_window).motion().glide, glide);

    // It lands, and the pick stays on B's tile (unless it landed home);
    // the next click moves it.
    finishGlide(*m_window);
    QVERIFY(!sessionOf(*m_window).isGliding());
    if (!m_window->game().showsTile(a)) {
        QVERIFY(!m_window->game().firstPick());
        return;
    }
    QCOMPARE(m_window->game().firstPick(), std::optional<Cell>(a));
    QVERIFY(hasRed(boardPixels(*m_window), g.frameRect(a).topLeft() + QPoint(1, 1)));
    const Cell bTile = a;
    const auto homeOfB = m_window->game().board().homeOf(bTile);
    clickCell(*m_window, other);
    QCOMPARE(m_window->game().moves(), 2);
    QVERIFY(sessionOf(*m_window).isGliding());
    finishGlide(*m_window);
    QCOMPARE(m_window->game().board().homeOf(other), homeOfB);
}

void TestPlay::glideSpeedIsRememberedAndTimesTheGlide()
{
    // Quick, chosen in the menu, times the next glide at a quarter second
    // and comes back in a new window.
    deal(4, 4);
    QAction *normal = part<QAction>(*m_window, "normalGlideAction");
    QAction *quick = part<QAction>(*m_window, "quickGlideAction");
    QVERIFY(normal->isChecked() && !quick->isChecked());
    quick->trigger();
    QVERIFY(quick->isChecked() && !normal->isChecked());
    clickCell(*m_window, Cell {0, 0});
    clickCell(*m_window, Cell {1, 0});
    QCOMPARE(sessionOf(*m_window).motion().glide->durationMs, QuickGlideMs);
    sessionOf(*m_window).advanceGlide(QuickGlideMs - 1);
    QVERIFY(sessionOf(*m_window).isGliding());
    sessionOf(*m_window).advanceGlide(1);
    QVERIFY(!sessionOf(*m_window).isGliding());

    {
        MainWindow again(std::nullopt);
        QVERIFY(part<QAction>(again, "quickGlideAction")->isChecked());
        QCOMPARE(sessionOf(again).glideDuration(), QuickGlideMs);
        part<QAction>(again, "normalGlideAction")->trigger();
    }
    MainWindow third(std::nullopt);
    QVERIFY(part<QAction>(third, "normalGlideAction")->isChecked());
    QCOMPARE(sessionOf(third).glideDuration(), NormalGlideMs);
}

void TestPlay::tileNumbersAreRemembered()
{
    // Game > Show Tile Numbers puts them on the board at once and in a new
    // window; unchecked, they are gone from both.
    deal(4, 4);
    QAction *numbers = part<QAction>(*m_window, "tileNumbersAction");
    QVERIFY(!numbers->isChecked());
    const QImage plain = boardPixels(*m_window);
    numbers->trigger();
    QVERIFY(numbers->isChecked());
    QVERIFY(part<BoardView>(*m_window, "boardView")->areTileNumbersShown());
    const QImage numbered = boardPixels(*m_window);
    QVERIFY(numbered != plain);
    QCOMPARE(boardOnScreen(*m_window), numbered);
    {
        MainWindow again(std::nullopt);
        QVERIFY(part<QAction>(again, "tileNumbersAction")->isChecked());
        QVERIFY(part<BoardView>(again, "boardView")->areTileNumbersShown());
        part<QAction>(again, "tileNumbersAction")->trigger();
        QVERIFY(!part<BoardView>(again, "boardView")->areTileNumbersShown());
    }
    MainWindow third(std::nullopt);
    QVERIFY(!part<QAction>(third, "tileNumbersAction")->isChecked());
    QVERIFY(!part<BoardView>(third, "boardView")->areTileNumbersShown());
}

void TestPlay::clockAndMoveStatus()
{
    deal(4, 4);
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 0"));
    clickCell(*m_window, Cell {0, 0});
    clickCell(*m_window, Cell {1, 0});
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 1 "));
    sessionOf(*m_window).tickClock();
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 1 (1 sec)"));
    sessionOf(*m_window).tickClock();
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 1 (2 sec)"));

    // A screen reader hears of moves and hints, not of every second: the
    // clock is only in the line's description, read when asked.
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(part<QLabel>(*m_window, "statusLabel"));
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Moves: 1"));
    QCOMPARE(line->text(QAccessible::Description), QStringLiteral("Moves: 1 (2 sec)"));
    part<QAction>(*m_window, "hintAction")->trigger();
    sessionOf(*m_window).tickClock();
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Moves: 1  Hints: 1"));
    QCOMPARE(line->text(QAccessible::Description), QStringLiteral("Moves: 1 (3 sec)  Hints: 1"));
}

void TestPlay::wholeGameThroughClicksWinsOnce_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("3 x 3") << 3 << 3;
    QTest::newRow("4 x 4") << 4 << 4;
    QTest::newRow("7 x 3, parts not dividing the picture") << 7 << 3;
}

void TestPlay::wholeGameThroughClicksWinsOnce()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    deal(columns, rows);
    ModalCloser closer;
    QSignalSpy pictureClicks(part<BoardView>(*m_window, "boardView"), &BoardView::pictureClicked);
    int moves = 0;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const Cell home {column, row};
            const Cell from = cellHolding(m_window->game(), home);
            if (from == home)
                continue;
            QVERIFY(m_window->game().showsTile(home) && m_window->game().showsTile(from));
            clickCell(*m_window, home);
            clickCell(*m_window, from);
            ++moves;
            QCOMPARE(finishGlide(*m_window), 34);
            QCOMPARE(boardOnScreen(*m_window), boardPixels(*m_window));
            // The part now at home is the picture: a click there reaches it,
            // not a tile.
            const int before = int(pictureClicks.size());
            clickCell(*m_window, home);
            QCOMPARE(pictureClicks.size(), before + 1);
            QVERIFY(!m_window->game().firstPick());
        }
    }
    QVERIFY(m_window->game().isWon());
    QCOMPARE(m_window->game().moves(), moves);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Tilvaro"));
    QCOMPARE(closer.seen[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("You win!"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(closer.seen[0].buttons, 1);
    QVERIFY(!part<QTimer>(*m_window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: %1 ").arg(moves));
    sessionOf(*m_window).tickClock(); // a tick already on its way changes nothing
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: %1 ").arg(moves));
    // The solved board is the picture, pixel for pixel.
    QCOMPARE(boardPixels(*m_window), shownPicture(*m_window));
    QCOMPARE(boardOnScreen(*m_window), shownPicture(*m_window));
    QSignalSpy tileClicks(part<BoardView>(*m_window, "boardView"), &BoardView::tileClicked);
    const int before = int(pictureClicks.size());
    clickAt(*m_window, QPoint(300, 300));
    QCOMPARE(pictureClicks.size(), before + 1);
    QCOMPARE(tileClicks.size(), 0);
    QCOMPARE(closer.seen.size(), 1);
}

void TestPlay::loadDuringGlideStopsIt()
{
    deal(4, 4);
    clickCell(*m_window, Cell {0, 0});
    clickCell(*m_window, Cell {1, 0});
    for (int k = 0; k < 5; ++k)
        stepGlide(*m_window);
    ModalCloser closer;
    closer.answerFileDialog(m_picture);
    PictureLoads loads(*m_window);
    click(part<QPushButton>(*m_window, "loadPictureButton"));
    QVERIFY(loads.waitFor());
    QCOMPARE(closer.seenFileDialogs.size(), 1);
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(!part<QTimer>(*m_window, "glideTimer")->isActive());
    QVERIFY(!part<QTimer>(*m_window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QString());
    QVERIFY(m_window->game() == Game());
    // Nothing of the board or the glide is left on the picture.
    QCOMPARE(boardPixels(*m_window), shownPicture(*m_window));
    QCOMPARE(boardOnScreen(*m_window), shownPicture(*m_window));
    // A glide tick already on its way finds nothing to move.
    stepGlide(*m_window);
    QVERIFY(m_window->game() == Game());
    click(part<QPushButton>(*m_window, "startGameButton"));
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 0"));
}

void TestPlay::startGameDuringGlideReplacesBoard()
{
    deal(4, 4);
    clickCell(*m_window, Cell {0, 0});
    clickCell(*m_window, Cell {2, 1});
    stepGlide(*m_window);
    deal(5, 4);
    QVERIFY(!part<QTimer>(*m_window, "glideTimer")->isActive());
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
    const Game &game = m_window->game();
    QCOMPARE(game.geometry().columns, 5);
    QCOMPARE(game.geometry().rows, 4);
    QVERIFY(!sessionOf(*m_window).isGliding());
    QCOMPARE(game.moves(), 0);
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 0"));
    const QImage pixels = boardPixels(*m_window);
    verifyTilesShowTheirParts(*m_window, pixels);
    QCOMPARE(boardOnScreen(*m_window), pixels);
}

void TestPlay::countsFromSpinBoxesAreLimited_data()
{
    QTest::addColumn<QString>("columnsText");
    QTest::addColumn<QString>("rowsText");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("not a number counts as the least") << "abc"
                                                      << "10" << 2 << 10;
    QTest::newRow("out of range is limited") << "1"
                                             << "99" << 2 << 10;
}

void TestPlay::countsFromSpinBoxesAreLimited()
{
    QFETCH(QString, columnsText);
    QFETCH(QString, rowsText);
    QFETCH(int, columns);
    QFETCH(int, rows);
    // Text put into the boxes' fields, editing not ended: the counts follow
    // the text at once.
    part<QSpinBox>(*m_window, "columnsSpinBox")->findChild<QLineEdit *>()->setText(columnsText);
    part<QSpinBox>(*m_window, "rowsSpinBox")->findChild<QLineEdit *>()->setText(rowsText);
    click(part<QPushButton>(*m_window, "startGameButton"));
    QCOMPARE(m_window->game().geometry().columns, columns);
    QCOMPARE(m_window->game().geometry().rows, rows);
}

void TestPlay::tilesThatLookAlikeWinWhenTheBoardLooksWhole()
{
    // Two halves of plain colour, 60 pixels stretched over the board: every
    // red tile looks like every other red one, and so for blue.
    const QString halves = savedPicture(m_dir, QStringLiteral("halves.png"), 60,
        [](int x, int) { return x < 30 ? qRgb(200, 30, 30) : qRgb(30, 60, 200); });
    QVERIFY(loadAndWait(*m_window, halves));
    deal(4, 4);
    const Game &game = m_window->game();
    // None is dealt where it looks home: red all stand right, blue left.
    QCOMPARE(int(shownCells(game).size()), 16);
    for (Cell cell : game.board().stackingOrder())
        QCOMPARE(game.board().homeOf(cell).column < 2, cell.column >= 2);
    ModalCloser closer;
    QSignalSpy pictureClicks(part<BoardView>(*m_window, "boardView"), &BoardView::pictureClicked);
    // Each left cell with its mirror on the right: both tiles melt in,
    // whichever red or blue part they are.
    int moves = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            const Cell left {column, row};
            const Cell right {3 - column, row};
            clickCell(*m_window, left);
            clickCell(*m_window, right);
            ++moves;
            QCOMPARE(finishGlide(*m_window), 34);
            QCOMPARE(game.isWon(), moves == 8);
            const int before = int(pictureClicks.size());
            clickCell(*m_window, left);
            clickCell(*m_window, right);
            QCOMPARE(pictureClicks.size(), before + 2);
        }
    }
    QVERIFY(game.isWon());
    QCOMPARE(game.moves(), 8);
    // Won though parts stand in each other's places.
    int elsewhere = 0;
    for (Cell cell : game.board().stackingOrder())
        elsewhere += game.board().homeOf(cell) != cell;
    QVERIFY(elsewhere > 0);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("You win!"));
    QVERIFY(!part<QTimer>(*m_window, "clockTimer")->isActive());
    QCOMPARE(boardPixels(*m_window), shownPicture(*m_window));
    QCOMPARE(boardOnScreen(*m_window), shownPicture(*m_window));
}

void TestPlay::tilesAllAlikeAreRefused()
{
    // A pattern that repeats every 300 pixels: at 2 x 2 every tile is the
    // same, at 3 x 3 none is.
    const QString repeating = savedPicture(m_dir, QStringLiteral("repeating.png"), 600,
        [](int x, int y) { return qRgb(x % 300 * 255 / 299, y % 300 * 255 / 299, 90); });
    QVERIFY(loadAndWait(*m_window, repeating));
    deal(3, 3);
    clickCell(*m_window, Cell {0, 0});
    clickCell(*m_window, Cell {1, 0});
    finishGlide(*m_window);
    const Game playing = m_window->game();
    QCOMPARE(playing.moves(), 1);

    const QString refusal = QStringLiteral("This picture can't be played at this size: all its tiles look alike.");
    ModalCloser closer;
    deal(2, 2);
    QVERIFY(QTest::qWaitFor([&] { return !closer.seen.isEmpty(); }));
    QCOMPARE(closer.seen[0].text, refusal);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    // The game on the board goes on as it was.
    QVERIFY(m_window->game() == playing);
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(*m_window, "statusLabel")->text(), QStringLiteral("Moves: 1 "));

    // One colour all over is refused at every size.
    const QString plain
        = savedPicture(m_dir, QStringLiteral("plain.png"), 40, [](int, int) { return qRgb(250, 250, 250); });
    QVERIFY(loadAndWait(*m_window, plain));
    for (const int count : {2, 7, 10}) {
        const int boxes = int(closer.seen.size());
        deal(count, count);
        QVERIFY(QTest::qWaitFor([&] { return closer.seen.size() > boxes; }));
        QCOMPARE(closer.seen.last().text, refusal);
        QVERIFY(!m_window->game().hasBoard());
        QVERIFY(part<QPushButton>(*m_window, "startGameButton")->isEnabled());
    }
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestPlay t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_play.moc"
