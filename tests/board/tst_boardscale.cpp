// The board at any size: the square it fills in its view, where clicks land,
// and the picture drawn at the view's device pixels. Built twice, at device
// pixel ratio 1 and 2 (BOARD_TEST_RATIO).
#include "board/boardview.h"
#include "board/keptpicture.h"
#include "board/tilenumbers.h"
#include "boardfixture.h"
#include "common/appearance.h"
#include "gamefixture.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#ifndef BOARD_TEST_RATIO
#define BOARD_TEST_RATIO 1
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizers' allocator interface, whose header g++ does not ship.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
// A board (4 x 4 unless said) on which every part stands one cell further
// on, so every cell shows a tile.
Game everyTileAway(int count = 4)
{
    std::vector<Cell> homes;
    for (int column = 0; column < count; ++column)
        for (int row = 0; row < count; ++row)
            homes.push_back(Cell {(column + 1) % count, row});
    return gameWithHomes(count, count, homes);
}

// The pixels alone, without the ratio they are meant for.
QImage devicePixelsOf(const QImage &image)
{
    QImage pixels = pixelsOf(image);
    pixels.setDevicePixelRatio(1);
    return pixels;
}

// What the program holds on the heap right now, without what the allocator
// keeps for itself (a sanitizer's quarantine included).
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// Fine diagonal stripes: every way of scaling them shows, and they pack
// small.
QImage fineStripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = (x + 2 * y) % 7 < 3 ? qRgb(200, 40, (y * 255) / height) : qRgb(20, (x * 255) / width, 90);
    }
    return image;
}

// Fine detail all over, so that a picture scaled without smoothing, or
// smoothed for another size, differs from one smoothed for the size shown.
QImage fineDetail(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 71 + y * 13) % 256, (x * y) % 256, ((x ^ y) * 29) % 256));
    return image;
}

// `picture` as the board shows it `side` device pixels square: smoothed
// down when larger, stretched pixel for pixel when not.
QImage properlyScaled(const QImage &picture, int side)
{
    if (picture.width() > side || picture.height() > side)
        return picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    QImage stretched = picture;
    stretchBitmap(stretched, side, side);
    return stretched;
}

// What the window system was last given of `window`: offscreen, the
// pixels its backing store last flushed. (At a device pixel ratio above 1,
// offscreen hands back every ratio-th of them, in the window's own size.)
QImage onScreen(QWidget &window)
{
    return devicePixelsOf(window.screen()->grabWindow(window.winId()).toImage());
}

// Every pixel of `image` that a grab of `size` holds.
QImage asGrabbed(const QImage &image, QSize size)
{
    QImage grabbed(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            grabbed.setPixel(x, y, image.pixel(x * image.width() / size.width(), y * image.height() / size.height()));
    return grabbed;
}

QImage stripes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
    return image;
}
} // namespace

class TestBoardScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clicksReachTheCellsShown_data();
    void clicksReachTheCellsShown();
    void pictureDrawnAtDevicePixels_data();
    void pictureDrawnAtDevicePixels();
    void marksScaleWithTheBoard_data();
    void marksScaleWithTheBoard();
    void pickMarkShowsOnAnyPicture_data();
    void pickMarkShowsOnAnyPicture();
    void resizedBoardSettlesSharp_data();
    void resizedBoardSettlesSharp();
    void picturesDecodedForTheLargestBoard();
    void largePictureHeldPacked();
    void tileNumbersStandOnEveryTile_data();
    void tileNumbersStandOnEveryTile();
};

void TestBoardScale::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), qreal(BOARD_TEST_RATIO));
}

// The view's size, and the square the board is expected to fill in it: as
// large as fits, centred.
static void addSizes()
{
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QRect>("board");
    QTest::newRow("usual 600") << QSize(600, 600) << QRect(0, 0, 600, 600);
    QTest::newRow("smallest 240") << QSize(240, 240) << QRect(0, 0, 240, 240);
    QTest::newRow("odd 457") << QSize(457, 457) << QRect(0, 0, 457, 457);
    QTest::newRow("wide 1000 x 800") << QSize(1000, 800) << QRect(100, 0, 800, 800);
    QTest::newRow("tall 500 x 901") << QSize(500, 901) << QRect(0, 200, 500, 500);
    QTest::newRow("large 1234") << QSize(1234, 1234) << QRect(0, 0, 1234, 1234);
}

void TestBoardScale::clicksReachTheCellsShown_data()
{
    addSizes();
}

void TestBoardScale::clicksReachTheCellsShown()
{
    QFETCH(QSize, viewSize);
    QFETCH(QRect, board);
    const Game game = everyTileAway();
    BoardView view;
    view.setGame(&game);
    view.resize(viewSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.size(), viewSize);
    QCOMPARE(view.shownBoardRect(), board);

    QSignalSpy tiles(&view, &BoardView::tileClicked);
    QSignalSpy picture(&view, &BoardView::pictureClicked);
    const qreal cellSide = board.width() / 4.0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The middle of the cell as it shows, and a point near its
            // top-left corner, clear of the frames (each column and row
            // sits one board unit further on than the one before).
            const QPointF origin = QPointF(board.topLeft()) + QPointF(column * cellSide, row * cellSide);
            for (const QPointF at :
                {origin + QPointF(cellSide / 2, cellSide / 2), origin + QPointF(cellSide / 8, cellSide / 8)}) {
                tiles.clear();
                QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
                QVERIFY2(tiles.size() == 1 && tiles.at(0).at(0).value<Cell>() == (Cell {column, row}),
                    qPrintable(QStringLiteral("cell %1,%2 at %3,%4").arg(column).arg(row).arg(at.x()).arg(at.y())));
            }
        }
    }
    // Beside the board nothing is hit.
    tiles.clear();
    for (const QPoint beside :
        {QPoint(board.left() - 1, board.center().y()), QPoint(board.right() + 1, board.center().y()),
            QPoint(board.center().x(), board.top() - 1), QPoint(board.center().x(), board.bottom() + 1)})
        if (view.rect().contains(beside))
            QTest::mouseClick(&view, Qt::LeftButton, {}, beside);
    QCOMPARE(tiles.size(), 0);
    QCOMPARE(picture.size(), 0);
}

void TestBoardScale::pictureDrawnAtDevicePixels_data()
{
    addSizes();
}

void TestBoardScale::pictureDrawnAtDevicePixels()
{
    QFETCH(QSize, viewSize);
    QFETCH(QRect, board);
    BoardView view;
    view.setPicture(stripes());
    view.resize(viewSize);
    const qreal ratio = view.devicePixelRatioF();
    const int side = qRound(board.width() * ratio);
    // Prepared for every size the view takes, at the screen's pixels.
    QCOMPARE(view.shownPicture().size(), QSize(side, side));
    QImage stretched = stripes();
    stretchBitmap(stretched, side, side);
    QCOMPARE(devicePixelsOf(view.shownPicture()), stretched);

    // Drawn pixel for pixel where the board stands; the window's colour
    // around it.
    const QImage drawn = devicePixelsOf(view.grab().toImage());
    QCOMPARE(drawn.size(), viewSize * ratio);
    const QRect boardPixels(board.topLeft() * ratio, QSize(side, side));
    QCOMPARE(drawn.copy(boardPixels), stretched);
    const QRgb background = view.palette().color(QPalette::Window).rgb();
    if (board.left() > 0) {
        QCOMPARE(drawn.pixel(0, 0), background);
        QCOMPARE(drawn.pixel(drawn.width() - 1, drawn.height() - 1), background);
    }
    if (board.top() > 0)
        QCOMPARE(drawn.pixel(drawn.width() / 2, 0), background);
}

// The red frame of a pick and the keyboard's mark stand around the cell as
// shown, whatever the board's size.
void TestBoardScale::marksScaleWithTheBoard_data()
{
    QTest::addColumn<QSize>("viewSize");
    QTest::newRow("usual") << QSize(600, 600);
    QTest::newRow("twice, wide") << QSize(1300, 1200);
    QTest::newRow("smallest") << QSize(240, 240);
}

void TestBoardScale::marksScaleWithTheBoard()
{
    QFETCH(QSize, viewSize);
    Game game = everyTileAway();
    BoardView view;
    view.setPicture(stripes());
    view.setGame(&game);
    view.resize(viewSize);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // The picture made sharp for this size now, so that its settling later
    // on a slow run repaints nothing between the looks below.
    view.settlePicture();
    QCoreApplication::processEvents();
    const QRect board = view.shownBoardRect();
    const Cell cell {1, 2};
    // The cell's frame in board units, brought to the board's size on screen.
    const qreal scale = board.width() / 600.0;
    const QRect units = game.geometry().frameRect(cell);
    const QRect frame(board.left() + qRound(units.left() * scale), board.top() + qRound(units.top() * scale),
        qRound(units.width() * scale), qRound(units.height() * scale));
    const auto aroundCell = [&](const QRect &changed) {
        const QRect outer = frame.adjusted(-2, -2, 2, 2);
        const QRect inner = frame.adjusted(2, 2, -2, -2);
        return outer.contains(changed) && changed.contains(inner);
    };

    const QImage before = pixelsOf(view.grab().toImage());
    QTest::mouseClick(&view, Qt::LeftButton, {}, frame.center());
    const Game unpicked = game;
    QVERIFY(game.pick(cell) == Game::PickResult::FirstPicked);
    view.gameChanged(unpicked);
    QCoreApplication::processEvents();
    const QImage picked = pixelsOf(view.grab().toImage());
    const qreal ratio = view.devicePixelRatioF();
    const auto inViewPixels = [ratio](const QRect &devicePixels) {
        return QRectF(QPointF(devicePixels.topLeft()) / ratio, QSizeF(devicePixels.size()) / ratio).toAlignedRect();
    };
    const QRect frameDrawn = inViewPixels(differingArea(before, picked));
    QVERIFY2(aroundCell(frameDrawn),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(frameDrawn.x())
                       .arg(frameDrawn.y())
                       .arg(frameDrawn.width())
                       .arg(frameDrawn.height())));

    // The keyboard's mark, brought to the cell below and back.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Up);
    QCoreApplication::processEvents();
    QVERIFY(view.isFocusMarkShown());
    QCOMPARE(view.focusCell(), cell);
    QTRY_VERIFY(!differingArea(picked, pixelsOf(view.grab().toImage())).isEmpty());
    const QRect markDrawn = inViewPixels(differingArea(picked, pixelsOf(view.grab().toImage())));
    QVERIFY(view.focusMarkRect(cell).contains(markDrawn));
    QVERIFY(frame.contains(markDrawn));
}

// The pick's red band, between a black and a white edge, stands out from the
// picture it lies on, whatever the picture, and grows with the board.
void TestBoardScale::pickMarkShowsOnAnyPicture_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("side");
    const QImage own(QStringLiteral(TILVARO_BUILD_DIR "/picture.png"));
    QVERIFY(!own.isNull());
    const auto plain = [](QRgb colour) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    QTest::newRow("the game's own sky") << own << 600;
    QTest::newRow("the game's own sky, twice as large") << own << 1200;
    QTest::newRow("the game's own sky, smallest") << own << 240;
    QTest::newRow("red") << plain(qRgb(0xe0, 0x20, 0x20)) << 600;
    QTest::newRow("mid grey") << plain(qRgb(0x76, 0x76, 0x76)) << 600;
    QTest::newRow("white") << plain(qRgb(0xff, 0xff, 0xff)) << 900;
    QTest::newRow("black") << plain(qRgb(0, 0, 0)) << 600;
}

void TestBoardScale::pickMarkShowsOnAnyPicture()
{
    QFETCH(QImage, picture);
    QFETCH(int, side);
    Game game = everyTileAway();
    BoardView view;
    view.setPicture(picture);
    view.setGame(&game);
    view.resize(side, side);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    const QImage before = devicePixelsOf(view.grab().toImage());
    // The top row's second cell: sky in the game's own picture.
    const Cell cell {1, 0};
    const Game unpicked = game;
    QVERIFY(game.pick(cell) == Game::PickResult::FirstPicked);
    view.gameChanged(unpicked);
    QCoreApplication::processEvents();
    const QImage picked = devicePixelsOf(view.grab().toImage());

    // Across the frame's left side, through the middle of the cell.
    const qreal ratio = view.devicePixelRatioF();
    const QRect board = view.shownBoardRect();
    const qreal perUnit = board.width() / 600.0 * ratio;
    const QRect units = game.geometry().frameRect(cell);
    const int left = qRound(board.left() * ratio + units.left() * perUnit);
    const int y = qRound(board.top() * ratio + units.center().y() * perUnit);
    // The mark: the run of pixels the pick changed, from the frame inwards.
    QList<QColor> mark;
    for (int x = left; x < picked.width() && picked.pixelColor(x, y) != before.pixelColor(x, y); ++x)
        mark << picked.pixelColor(x, y);
    QVERIFY(!mark.isEmpty());
    const int red = int(std::count(mark.cbegin(), mark.cend(), QColor(Qt::red)));
    const int band = std::max(2, qRound(3 * perUnit));
    QVERIFY2(
        std::abs(red - band) <= 1, qPrintable(QStringLiteral("red %1 pixels wide, %2 expected").arg(red).arg(band)));
    // Its outer edge beside the picture of the cell to the left, its inner
    // edge beside the tile's own: one of the two stands out.
    const QColor outside = before.pixelColor(left - qRound(2 * perUnit) - 1, y);
    const QColor inside = before.pixelColor(left + int(mark.size()) + 1, y);
    const double standsOut = std::max(contrastRatio(mark.first(), outside), contrastRatio(mark.last(), inside));
    QVERIFY2(standsOut >= ReadableContrast,
        qPrintable(QStringLiteral("%1:1, edges %2 and %3 on %4 and %5")
                       .arg(standsOut, 0, 'f', 2)
                       .arg(mark.first().name(), mark.last().name(), outside.name(), inside.name())));
}

// A window dragged larger or smaller shows each step at once, and the board
// ends sharp: once the size has settled, what reaches the screen is the
// picture brought properly to the size reached, not to a size passed on the
// way nor stretched roughly for a step.
void TestBoardScale::resizedBoardSettlesSharp_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("larger picture, dragged larger") << fineDetail(1024) << 600 << 800;
    QTest::newRow("larger picture, dragged smaller") << fineDetail(1024) << 800 << 457;
    QTest::newRow("smaller picture, dragged larger") << stripes() << 300 << 701;
}

void TestBoardScale::resizedBoardSettlesSharp()
{
    QFETCH(QImage, picture);
    QFETCH(int, from);
    QFETCH(int, to);
    BoardView view;
    view.setPicture(picture);
    view.resize(from, from);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const qreal ratio = view.devicePixelRatioF();
    const QImage before = properlyScaled(picture, qRound(from * ratio));
    QTRY_COMPARE(onScreen(view), asGrabbed(before, view.size()));

    // The drag, a step at a time, each painted before the next.
    const int steps = 6;
    for (int k = 1; k <= steps; ++k) {
        const int side = from + (to - from) * k / steps;
        view.resize(side, side);
        QCoreApplication::processEvents();
        QCOMPARE(onScreen(view).size(), QSize(side, side));
    }
    const QImage expected = properlyScaled(picture, qRound(to * ratio));
    QTRY_COMPARE(onScreen(view), asGrabbed(expected, view.size()));
    QCOMPARE(devicePixelsOf(view.shownPicture()), expected);
}

// Pictures are decoded for the largest board the screen can show: never
// less than the usual board, and the board as it is when that is larger.
void TestBoardScale::picturesDecodedForTheLargestBoard()
{
    BoardView view;
    view.resize(300, 300);
    const qreal ratio = view.devicePixelRatioF();
    const QSize available = view.screen()->availableSize() * ratio;
    const QSize largest = view.largestPictureSize();
    QCOMPARE(largest.width(), largest.height());
    // At ratio 2 this screen's 2800 device pixels are more than the cap.
    const int screenSide = std::min({available.width(), available.height(), int(BoardView::MaxPictureSide)});
    QCOMPARE(largest.width(), std::max(qRound(600 * ratio), screenSide));
    view.resize(3000, 2900);
    QCOMPARE(view.largestPictureSize(), QSize(2900, 2900) * ratio);
}

// A picture larger than the board is held packed: only the shown picture
// stays decoded, and a board made larger gets the picture exactly as it
// would from the decoded one, a moment after the old one stood in.
void TestBoardScale::largePictureHeldPacked()
{
    BoardView view;
    view.resize(600, 600);
    const int ratio = BOARD_TEST_RATIO;
    QImage large = fineStripes(1800 * ratio, 1500 * ratio);
    const qint64 largeBytes = large.sizeInBytes();
    const QImage exactAt900 = makeShownPicture(large, 900 * ratio);
    QCOMPARE(exactAt900.size(), QSize(900, 900) * ratio);

    const qint64 before = heapInUse();
    view.setPicture(large);
    large = QImage(); // the view's is the only one left
    QCOMPARE(view.shownPicture().size(), QSize(600, 600) * ratio);
    QVERIFY(QTest::qWaitFor([&] { return view.picture().isNull(); }, 10000));
    QVERIFY(view.hasPicture());
    const qint64 shownBytes = view.shownPicture().sizeInBytes();
    // The decoded picture is gone; what is packed takes a small part of it.
    QVERIFY2(heapInUse() - before < shownBytes - largeBytes / 2,
        qPrintable(QStringLiteral("%1 bytes more").arg(heapInUse() - before)));

    view.resize(900, 900);
    // At once the picture of the last size stands in at the new size...
    QCOMPARE(view.shownPicture().size(), QSize(900, 900) * ratio);
    QVERIFY(!view.grab().isNull());
    // ...and the exact one follows.
    QVERIFY(QTest::qWaitFor([&] { return devicePixelsOf(view.shownPicture()) == exactAt900; }, 10000));
    QCOMPARE(devicePixelsOf(view.grab().toImage()), exactAt900);
}

// Game > Show Tile Numbers: every tile carries its home's number on a plate
// of its own in its top-left corner, which stands out on any picture (dark
// and light pixels both) and leaves most of the tile to the picture.
void TestBoardScale::tileNumbersStandOnEveryTile_data()
{
    QTest::addColumn<int>("count"); // columns and rows
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<double>("mostCovered"); // of a tile's pixels
    QTest::newRow("2 x 2") << 2 << QSize(600, 600) << 0.03;
    QTest::newRow("2 x 2, large") << 2 << QSize(1234, 1234) << 0.03;
    QTest::newRow("10 x 10") << 10 << QSize(600, 600) << 0.15;
    // Tiles of 24 pixels: the digits stay legible, and take more of them.
    QTest::newRow("10 x 10, smallest") << 10 << QSize(240, 240) << 0.45;
}

void TestBoardScale::tileNumbersStandOnEveryTile()
{
    QFETCH(int, count);
    QFETCH(QSize, viewSize);
    QFETCH(double, mostCovered);
    const Game game = everyTileAway(count);
    BoardView view;
    view.setPicture(stripes());
    view.setGame(&game);
    view.resize(viewSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage plain = devicePixelsOf(view.grab().toImage());
    view.setTileNumbersShown(true);
    QVERIFY(view.areTileNumbersShown());
    const QImage numbered = devicePixelsOf(view.grab().toImage());

    const qreal ratio = view.devicePixelRatioF();
    const QRect board = view.shownBoardRect();
    const qreal scale = board.width() / 600.0 * ratio;
    qint64 changedOnTiles = 0;
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column) {
            const QRect units = game.geometry().tileRect(Cell {column, row});
            const QRect tile
                = QRectF(board.left() * ratio + units.left() * scale, board.top() * ratio + units.top() * scale,
                      units.width() * scale, units.height() * scale)
                      .toRect()
                & numbered.rect();
            QRect drawn;
            int changed = 0;
            int dark = 0;
            int light = 0;
            for (int y = tile.top(); y <= tile.bottom(); ++y) {
                for (int x = tile.left(); x <= tile.right(); ++x) {
                    if (numbered.pixel(x, y) == plain.pixel(x, y))
                        continue;
                    ++changed;
                    drawn |= QRect(x, y, 1, 1);
                    const int grey = qGray(numbered.pixel(x, y));
                    dark += grey < 60;
                    light += grey > 200;
                }
            }
            changedOnTiles += changed;
            const QString where = QStringLiteral("tile %1 at %2,%3: %4 of %5 pixels in %6,%7 %8x%9")
                                      .arg(tileNumber(game.board().homeOf(Cell {column, row}), game.geometry()))
                                      .arg(column)
                                      .arg(row)
                                      .arg(changed)
                                      .arg(tile.width() * tile.height())
                                      .arg(drawn.x() - tile.x())
                                      .arg(drawn.y() - tile.y())
                                      .arg(drawn.width())
                                      .arg(drawn.height());
            QVERIFY2(changed > 0 && dark > 0 && light > 0, qPrintable(where));
            // Of the whole tile: the last row and column may reach past the board.
            QVERIFY2(changed <= mostCovered * units.width() * units.height() * scale * scale, qPrintable(where));
            // In the top-left corner, clear of the tile's lower half.
            QVERIFY2(drawn.left() - tile.left() < tile.width() / 8 && drawn.top() - tile.top() < tile.height() / 8,
                qPrintable(where));
            QVERIFY2(drawn.bottom() - tile.top() <= units.height() * scale * 0.55, qPrintable(where));
        }
    }
    // Nothing beyond the tiles: their frames and the window around stay.
    qint64 changedAnywhere = 0;
    for (int y = 0; y < numbered.height(); ++y)
        for (int x = 0; x < numbered.width(); ++x)
            changedAnywhere += numbered.pixel(x, y) != plain.pixel(x, y);
    QCOMPARE(changedAnywhere, changedOnTiles);

    view.setTileNumbersShown(false);
    QCOMPARE(devicePixelsOf(view.grab().toImage()), plain);
}

int main(int argc, char *argv[])
{
    // An offscreen screen large enough for the largest view, at the ratio
    // under test: clicks beyond a screen's edge reach no window.
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(
        QStringLiteral(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1600, "height": 1400, "dpr": %1}]})")
            .arg(BOARD_TEST_RATIO)
            .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestBoardScale test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_boardscale.moc"
