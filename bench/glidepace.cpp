// The glide as the player sees it on the real main window: how many frames
// the board paints from the pick that starts a glide until it lands, and the
// longest interval between two of them, at both glide speeds. The floor is
// the same precise timer, at the same interval and for as long, with nothing
// painted: what the event loop gives at best. Medians of several glides.
//
//   glidepace [--runs N]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "app/mainwindow.h"
#include "benchfolders.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "game/game.h"
#include "photo.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The frames of one glide, or of the floor's timer.
struct Frames {
    double count = 0;
    double longestMs = 0;
    double wholeMs = 0; // from the pick to the last frame
};

Frames framesOf(const std::vector<qint64> &stampsNs)
{
    Frames frames;
    frames.count = double(stampsNs.size()) - 1; // the first stamp is the pick
    for (size_t k = 1; k < stampsNs.size(); ++k)
        frames.longestMs = std::max(frames.longestMs, double(stampsNs[k] - stampsNs[k - 1]) / 1e6);
    frames.wholeMs = double(stampsNs.back() - stampsNs.front()) / 1e6;
    return frames;
}

// Notes the time of every paint of the board.
class PaintClock : public QObject {
public:
    explicit PaintClock(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }
    std::vector<qint64> stamps;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            stamps.push_back(m_clock.nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

// The two tiles furthest apart that show, so the glide takes the longest way.
std::pair<Cell, Cell> farthestTiles(const Game &game)
{
    std::vector<Cell> shown;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            shown.push_back(cell);
    std::sort(shown.begin(), shown.end());
    return {shown.front(), shown.back()};
}

// One glide through the window's own glide timer, until it has landed and
// the landing is painted.
Frames measureGlide(MainWindow &window)
{
    if (window.game().isWon() || window.game().firstPick())
        window.startGame();
    QCoreApplication::processEvents();
    BoardView *board = part<BoardView>(window, "boardView");
    const auto [a, b] = farthestTiles(window.game());
    emit board->tileClicked(a);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    PaintClock paints(clock);
    board->installEventFilter(&paints);
    clock.start();
    paints.stamps.push_back(0);
    emit board->tileClicked(b);
    while (sessionOf(window).isGliding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    board->removeEventFilter(&paints);
    return framesOf(paints.stamps);
}

// The floor: a precise timer at `intervalMs` for `wholeMs`, doing nothing.
Frames measureBareTimer(int intervalMs, double wholeMs)
{
    QElapsedTimer clock;
    std::vector<qint64> stamps {0};
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(intervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&] { stamps.push_back(clock.nsecsElapsed()); });
    clock.start();
    timer.start();
    while (double(clock.nsecsElapsed()) / 1e6 < wholeMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return framesOf(stamps);
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 9;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[k + 1]));
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    if (!dir.isValid() || !MakePhotoLikeImage(600, 600).save(picture))
        return 1;
    // The save, the results and the chosen speed go to the session's folder.
    useBenchFolders(dir);
    MainWindow window(std::nullopt);
    bool started = false;
    QObject::connect(&window, &MainWindow::pictureLoadFinished, &window, [&started] { started = true; });
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed() || !started)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.loadPicture(picture);
    started = false;
    while (!started)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    seedRandom(20261215);
    part<QSpinBox>(window, "columnsSpinBox")->setValue(10);
    part<QSpinBox>(window, "rowsSpinBox")->setValue(10);
    window.startGame();

    std::printf("glide on a 10 x 10 board, corner to corner; medians of %d glides\n", runs);
    for (const char *speed : {"normalGlideAction", "quickGlideAction"}) {
        part<QAction>(window, speed)->trigger();
        std::vector<double> count, longest, whole, floorCount, floorLongest;
        int interval = 0;
        for (int k = 0; k < runs; ++k) {
            const Frames glide = measureGlide(window);
            interval = part<QTimer>(window, "glideTimer")->interval();
            const Frames bare = measureBareTimer(interval, glide.wholeMs);
            count.push_back(glide.count);
            longest.push_back(glide.longestMs);
            whole.push_back(glide.wholeMs);
            floorCount.push_back(bare.count);
            floorLongest.push_back(bare.longestMs);
        }
        std::printf("%-6s (timer %2d ms): %5.1f frames, longest %5.1f ms, pick to landing %6.1f ms   "
                    "| bare timer as long: %5.1f ticks, longest %5.1f ms\n",
            std::strcmp(speed, "normalGlideAction") == 0 ? "normal" : "quick", interval, median(count), median(longest),
            median(whole), median(floorCount), median(floorLongest));
    }
    return 0;
}
