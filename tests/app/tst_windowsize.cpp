// The main window at any size: it opens within the screen, at the size the
// player left it, and its board stays square, fills the space and takes
// clicks on the cells it shows. Runs on a screen of 1024 x 600, the smallest
// the game is played on (main() below).
#include "app/mainwindow.h"
#include "app/windowfit.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {
constexpr QSize SmallScreen(1024, 600);
// Menu, top bar and status bar: the part of the window that never grows.
int fixedHeight(const MainWindow &window)
{
    return window.height() - part<BoardView>(window, "boardView")->height();
}
} // namespace

class TestWindowSize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void openingSizeFitsTheRoom_data();
    void openingSizeFitsTheRoom();
    void opensWithinTheAvailableArea();
    void resizedBoardTakesClicksOnTheCellsShown_data();
    void resizedBoardTakesClicksOnTheCellsShown();
    void comesBackAtTheSizeLeft();

private:
    QTemporaryDir m_dir;
    QString m_picture;
};

void TestWindowSize::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableSize(), SmallScreen);
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    writeAskBeforeAbandoning(false);
    m_picture = makeBoardPicture(m_dir);
}

void TestWindowSize::cleanup()
{
    writeRememberedWindowSize(QSize(0, 0));
}

void TestWindowSize::openingSizeFitsTheRoom_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("opened");
    const QSize usual(600, 672);
    const QSize minimum(450, 312);
    QTest::newRow("usual size, room to spare") << usual << QSize(1920, 1050) << usual;
    QTest::newRow("usual size, exactly the room") << usual << usual << usual;
    // 150 % on 1920 x 1080: 1280 x 690 logical, less a title bar.
    QTest::newRow("1280 x 690 less a frame") << usual << QSize(1272, 656) << QSize(584, 656);
    QTest::newRow("1024 x 600 less a frame") << usual << QSize(1016, 566) << QSize(494, 566);
    QTest::newRow("narrow screen") << usual << QSize(500, 1000) << QSize(500, 572);
    QTest::newRow("tiny screen: the minimum") << usual << QSize(320, 240) << minimum;
    QTest::newRow("left wide, fits") << QSize(1000, 500) << QSize(1272, 656) << QSize(1000, 500);
    // The board's part, 1600 x 1000, scaled by 494 / 1000.
    QTest::newRow("left large, shrunk in proportion") << QSize(1600, 1072) << QSize(1016, 566) << QSize(790, 566);
}

void TestWindowSize::openingSizeFitsTheRoom()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, room);
    QFETCH(QSize, opened);
    QCOMPARE(openingClientSize(wanted, QSize(0, 72), QSize(450, 312), room), opened);
}

void TestWindowSize::opensWithinTheAvailableArea()
{
    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    QVERIFY(available.contains(window.frameGeometry()));
    // As large as the screen allows, the board square and filling its view.
    const BoardView *view = part<BoardView>(window, "boardView");
    QCOMPARE(view->width(), view->height());
    QCOMPARE(view->shownBoardRect(), view->rect());
    QVERIFY(window.frameGeometry().height() > available.height() - 40);
    QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
}

void TestWindowSize::resizedBoardTakesClicksOnTheCellsShown_data()
{
    QTest::addColumn<QSize>("boardSpace"); // the client size less the bars
    QTest::newRow("usual") << QSize(600, 600);
    QTest::newRow("smaller, square") << QSize(480, 480);
    QTest::newRow("wide") << QSize(900, 500);
    QTest::newRow("tall") << QSize(500, 520);
    QTest::newRow("smallest board") << QSize(500, 240);
}

void TestWindowSize::resizedBoardTakesClicksOnTheCellsShown()
{
    QFETCH(QSize, boardSpace);
    MainWindow window(std::nullopt);
    holdTimers(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, m_picture));
    window.resize(boardSpace + QSize(0, fixedHeight(window)));
    QTRY_COMPARE(window.size(), boardSpace + QSize(0, fixedHeight(window)));
    BoardView *view = part<BoardView>(window, "boardView");
    QCOMPARE(view->size(), boardSpace);

    // Square, as large as the space allows, centred in it.
    const int side = std::min(boardSpace.width(), boardSpace.height());
    const QRect board((boardSpace.width() - side) / 2, (boardSpace.height() - side) / 2, side, side);
    QCOMPARE(view->shownBoardRect(), board);
    QCOMPARE(view->shownPicture().size(), QSize(side, side) * view->devicePixelRatioF());

    seedRandom(20261215);
    part<QSpinBox>(window, "columnsSpinBox")->setValue(5);
    part<QSpinBox>(window, "rowsSpinBox")->setValue(3);
    QTest::mouseClick(part<QPushButton>(window, "startGameButton"), Qt::LeftButton);
    const Game &game = window.game();
    QVERIFY(game.hasBoard());
    // The game keeps its board units whatever the window's size.
    QCOMPARE(game.geometry().area, QSize(600, 600));

    // Picks through clicks at the middle of cells as they show: the first
    // pick of a tile, then a drop, cell by cell.
    const qreal scale = side / 600.0;
    int picked = 0;
    for (Cell cell : game.board().stackingOrder()) {
        if (!game.showsTile(cell))
            continue;
        const QPointF middle = QRectF(game.geometry().tileRect(cell)).center() * scale + QPointF(board.topLeft());
        QTest::mouseClick(view, Qt::LeftButton, {}, middle.toPoint());
        QCOMPARE(game.firstPick(), std::optional<Cell>(cell));
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!game.firstPick());
        ++picked;
    }
    QVERIFY(picked >= 14);
    QCOMPARE(game.moves(), 0);

    // A glide between two of them: the repaints of the parts it touches
    // leave the screen as a full repaint of the board draws it.
    std::vector<Cell> tiles;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            tiles.push_back(cell);
    for (Cell cell : {tiles.front(), tiles.back()}) {
        const QPointF middle = QRectF(game.geometry().tileRect(cell)).center() * scale + QPointF(board.topLeft());
        QTest::mouseClick(view, Qt::LeftButton, {}, middle.toPoint());
        QCoreApplication::processEvents();
    }
    QVERIFY(sessionOf(window).isGliding());
    for (int tick = 0; tick < 5; ++tick) {
        sessionOf(window).advanceGlide();
        QCoreApplication::processEvents();
    }
    QCOMPARE(boardOnScreen(window), boardPixels(window));
    finishGlide(window);
    QCOMPARE(boardOnScreen(window), boardPixels(window));
    // A click beside the board picks nothing.
    if (board.left() > 0) {
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(board.left() / 2, board.center().y()));
        QVERIFY(!game.firstPick());
    }
}

void TestWindowSize::comesBackAtTheSizeLeft()
{
    QSize left;
    {
        MainWindow window(std::nullopt);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        left = QSize(800, 450);
        window.resize(left);
        QTRY_COMPARE(window.size(), left);
        window.close();
    }
    {
        MainWindow again(std::nullopt);
        QCOMPARE(again.size(), left);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), left);
        const BoardView *view = part<BoardView>(again, "boardView");
        QCOMPARE(view->shownBoardRect().size(), QSize(view->height(), view->height()));
    }
    // A size left on a larger screen is brought within this one.
    writeRememberedWindowSize(QSize(1900, 1400));
    MainWindow onSmaller(std::nullopt);
    onSmaller.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onSmaller));
    QVERIFY(onSmaller.screen()->availableGeometry().contains(onSmaller.frameGeometry()));
}

int main(int argc, char *argv[])
{
    // An offscreen screen of the given size.
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                   .arg(SmallScreen.width())
                   .arg(SmallScreen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestWindowSize test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowsize.moc"
