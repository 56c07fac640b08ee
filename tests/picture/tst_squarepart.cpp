// A square part of a picture that is not square: Game > Use a Square Part of
// the Picture, the dialog where the player places the square with the mouse
// and the arrow keys, what the board then shows, and the choice kept for
// later windows.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "picture/picture.h"
#include "picture/squarepartdialog.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// A picture where no two squares are alike: each pixel's colour comes from
// where it stands.
QImage placedColours(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 * 64 + y / 256 * 16) % 256));
    return image;
}

// The board's picture for `part` of `picture`: stretched over the board.
QImage onTheBoard(const QImage &picture, const QRect &part)
{
    QImage shown = picture.copy(part);
    stretchBitmap(shown, BoardView::BoardSide, BoardView::BoardSide);
    return pixelsOf(shown);
}

// The board's picture for the file at `path` stretched over the board of
// `window`: decoded for the largest board its screen can show, then brought
// to the board's size on screen as the board does it.
QImage stretchedOnTheBoard(const QString &path, const MainWindow &window)
{
    const BoardView *board = part<BoardView>(window, "boardView");
    BoardView probe;
    probe.resize(board->size());
    probe.setPicture(decodePicture(path, board->largestPictureSize()));
    return pixelsOf(probe.shownPicture());
}

QImage boardPicture(const MainWindow &window)
{
    return pixelsOf(part<BoardView>(window, "boardView")->shownPicture());
}

QAction *squarePartAction(const MainWindow &window)
{
    return part<QAction>(window, "squarePartAction");
}

// Answers the square part dialog when it shows, as the player would: `moves`
// acts on the picture view, then OK or Cancel is clicked.
class SquarePartPlayer {
public:
    using Moves = std::function<void(QWidget *view)>;

    explicit SquarePartPlayer(Moves moves = {}, QDialogButtonBox::StandardButton answer = QDialogButtonBox::Ok)
        : m_moves(std::move(moves))
        , m_answer(answer)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<SquarePartDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_answering)
                return;
            m_answering = dialog;
            ++seen;
            if (!QTest::qWaitForWindowExposed(dialog))
                qWarning("the square part dialog never showed");
            auto *view = part<QWidget>(*dialog, "squarePartView");
            if (m_moves)
                m_moves(view);
            QTest::mouseClick(part<QDialogButtonBox>(*dialog, "squarePartButtons")->button(m_answer), Qt::LeftButton);
        });
        m_poll.start(10);
    }

    int seen = 0;

private:
    Moves m_moves;
    QDialogButtonBox::StandardButton m_answer;
    QTimer m_poll;
    QPointer<QDialog> m_answering;
};

// A press at `from`, the mouse moved with the button held, and the release.
void drag(QWidget *view, QPoint from, QPoint to)
{
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}
} // namespace

class TestSquarePart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placedSquareIsWhatTheBoardShows_data();
    void placedSquareIsWhatTheBoardShows();
    void cancelKeepsTheGameAndPicture();
    void squarePicturesNeverAsk();
    void choiceIsKeptForLaterWindows();

private:
    std::unique_ptr<MainWindow> openWindow();

    QTemporaryDir m_dir;
    QImage m_wide; // 1200 x 400: shown 480 x 160 in the dialog, a third of the size
    QString m_widePath;
    QImage m_tall; // 300 x 900: shown 160 x 480
    QString m_tallPath;
};

void TestSquarePart::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    writeAskBeforeAbandoning(false);
    m_wide = placedColours(QSize(1200, 400));
    m_widePath = m_dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(m_wide.save(m_widePath));
    m_tall = placedColours(QSize(300, 900));
    m_tallPath = m_dir.filePath(QStringLiteral("tall.png"));
    QVERIFY(m_tall.save(m_tallPath));
}

void TestSquarePart::init()
{
    // Stretching, as at a first start.
    writeUseSquarePart(false);
}

void TestSquarePart::cleanup()
{
    writeUseSquarePart(false);
}

std::unique_ptr<MainWindow> TestSquarePart::openWindow()
{
    auto window = std::make_unique<MainWindow>(std::nullopt);
    holdTimers(*window);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window never showed");
    return window;
}

void TestSquarePart::placedSquareIsWhatTheBoardShows_data()
{
    // The square starts in the middle. Drags and keys in the view's pixels;
    // the part in the picture's.
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QPoint>("pressAt"); // (-1, -1): no drag
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QRect>("chosen");
    const QPoint noDrag(-1, -1);
    QTest::newRow("wide, left untouched") << true << noDrag << noDrag << QList<int> {} << QRect(400, 0, 400, 400);
    QTest::newRow("wide, dragged left by its middle")
        << true << QPoint(240, 80) << QPoint(140, 80) << QList<int> {} << QRect(150, 0, 400, 400);
    QTest::newRow("wide, dragged past the end")
        << true << QPoint(240, 80) << QPoint(470, 80) << QList<int> {} << QRect(800, 0, 400, 400);
    QTest::newRow("wide, pressed beside the square, then dragged")
        << true << QPoint(40, 80) << QPoint(60, 80) << QList<int> {} << QRect(50, 0, 400, 400);
    QTest::newRow("wide, dragged, then a key")
        << true << QPoint(240, 80) << QPoint(200, 80) << QList<int> {Qt::Key_Left} << QRect(280, 0, 400, 400);
    QTest::newRow("tall, arrow keys alone")
        << false << noDrag << noDrag << QList<int> {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
        << QRect(0, 330, 300, 300);
    QTest::newRow("tall, dragged up, then keys") << false << QPoint(80, 240) << QPoint(80, 208)
                                                 << QList<int> {Qt::Key_Down, Qt::Key_Down} << QRect(0, 270, 300, 300);
    QTest::newRow("tall, End") << false << noDrag << noDrag << QList<int> {Qt::Key_End} << QRect(0, 600, 300, 300);
}

void TestSquarePart::placedSquareIsWhatTheBoardShows()
{
    QFETCH(bool, wide);
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(QList<int>, keys);
    QFETCH(QRect, chosen);
    const auto window = openWindow();
    squarePartAction(*window)->trigger();
    QVERIFY(squarePartAction(*window)->isChecked());
    SquarePartPlayer player([&](QWidget *view) {
        if (pressAt.x() >= 0)
            drag(view, pressAt, releaseAt);
        for (int key : keys)
            QTest::keyClick(view, Qt::Key(key));
    });
    QVERIFY(loadAndWait(*window, wide ? m_widePath : m_tallPath));
    QCOMPARE(player.seen, 1);
    QCOMPARE(boardPicture(*window), onTheBoard(wide ? m_wide : m_tall, chosen));
    // The part is played like any picture.
    QTest::mouseClick(part<QPushButton>(*window, "startGameButton"), Qt::LeftButton);
    QVERIFY(window->game().hasBoard());
}

void TestSquarePart::cancelKeepsTheGameAndPicture()
{
    const auto window = openWindow();
    QVERIFY(loadAndWait(*window, m_tallPath));
    QTest::mouseClick(part<QPushButton>(*window, "startGameButton"), Qt::LeftButton);
    const Game playing = window->game();
    const QImage shown = boardPicture(*window);
    QCOMPARE(shown, stretchedOnTheBoard(m_tallPath, *window)); // by default

    squarePartAction(*window)->trigger();
    SquarePartPlayer player(
        [](QWidget *view) { drag(view, QPoint(240, 80), QPoint(100, 80)); }, QDialogButtonBox::Cancel);
    QVERIFY(!loadAndWait(*window, m_widePath));
    QCOMPARE(player.seen, 1);
    QVERIFY(window->game() == playing);
    QVERIFY(part<QTimer>(*window, "clockTimer")->isActive());
    QCOMPARE(boardPicture(*window), shown);
}

void TestSquarePart::squarePicturesNeverAsk()
{
    const auto window = openWindow();
    squarePartAction(*window)->trigger();
    SquarePartPlayer player;
    const QImage square = placedColours(QSize(500, 500));
    const QString path = m_dir.filePath(QStringLiteral("square.png"));
    QVERIFY(square.save(path));
    QVERIFY(loadAndWait(*window, path));
    QCOMPARE(boardPicture(*window), onTheBoard(square, square.rect()));
    // Pasted too.
    QVERIFY(loadAndWait(*window, square.copy(0, 0, 200, 200)));
    QCOMPARE(boardPicture(*window), onTheBoard(square, QRect(0, 0, 200, 200)));
    QCOMPARE(player.seen, 0);
}

void TestSquarePart::choiceIsKeptForLaterWindows()
{
    SquarePartPlayer player;
    {
        const auto first = openWindow();
        QVERIFY(!squarePartAction(*first)->isChecked());
        QVERIFY(squarePartAction(*first)->isCheckable());
        squarePartAction(*first)->trigger();
    }
    {
        const auto second = openWindow();
        QVERIFY(squarePartAction(*second)->isChecked());
        QVERIFY(loadAndWait(*second, m_widePath));
        QCOMPARE(player.seen, 1);
        QCOMPARE(boardPicture(*second), onTheBoard(m_wide, QRect(400, 0, 400, 400)));
        squarePartAction(*second)->trigger();
    }
    const auto third = openWindow();
    QVERIFY(!squarePartAction(*third)->isChecked());
    QVERIFY(loadAndWait(*third, m_widePath));
    QCOMPARE(player.seen, 1);
    QCOMPARE(boardPicture(*third), stretchedOnTheBoard(m_widePath, *third));
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestSquarePart t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_squarepart.moc"
