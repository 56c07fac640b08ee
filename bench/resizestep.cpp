// A window being dragged larger and smaller: for each step of the drag, the
// time from the new size until the window has painted itself at it and the
// window system has the picture. The game's main window, with a photo on its
// board, against the floor, the bare window (barewindow.h) given the same
// sizes step by step beside it. After each drag, how long the board takes to be drawn sharp again
// once the size has settled (the picture smoothed for the size reached, and
// painted), apart from the settling wait itself. Medians over the steps of
// several drags.
//
//   resizestep [--runs N] [--steps N] [--step PIXELS]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise; on an X server the
// pointer is moved off the windows first, and the screen must be wide enough
// for both windows at their largest side by side (bench/README.md).
#include "app/mainwindow.h"
#include "barewindow.h"
#include "benchfolders.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "photo.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Notes a paint of the watched widget at another size than it had.
class PaintAtNewSize : public QObject {
public:
    explicit PaintAtNewSize(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    void expectNewSize()
    {
        m_before = m_widget->size();
        painted = false;
    }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_widget->size() != m_before)
            painted = true;
        return false;
    }

private:
    QWidget *m_widget;
    QSize m_before;
};

// Whatever the last step left behind (the window system's answer to the
// new size, exposes), handled off the clock.
void settleEvents()
{
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    QCoreApplication::processEvents();
}

// One step: the window given `size`, until the watched part has painted at
// its new size and the window system has taken the result.
double stepMs(QWidget &window, PaintAtNewSize &watch, QSize size)
{
    QElapsedTimer clock;
    watch.expectNewSize();
    clock.start();
    window.resize(size);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QGuiApplication::sync();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    settleEvents();
    return ms;
}

// One window and the part of it whose paint ends a step.
struct Dragged {
    QWidget &window;
    PaintAtNewSize paints;
    std::vector<double> steps;
};

// Both windows from `from` to `to`, `step` pixels each way at a time, step
// by step side by side (which of the two goes first alternates), so that
// both meet the same load.
void drag(Dragged &game, Dragged &bare, QSize from, QSize to, int step)
{
    const int direction = to.width() > from.width() ? step : -step;
    int k = 0;
    for (QSize size = from; size != to; ++k) {
        size += QSize(direction, direction);
        const std::array<Dragged *, 2> order = k % 2 ? std::array {&bare, &game} : std::array {&game, &bare};
        for (Dragged *window : order)
            window->steps.push_back(stepMs(window->window, window->paints, size));
    }
}

// Once a drag of the game's window has settled: what the settling does, the
// picture smoothed for the size reached and the board painted with it,
// until the window system has the result.
double sharpenMs(BoardView &board)
{
    QElapsedTimer clock;
    clock.start();
    board.settlePicture();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    settleEvents();
    return ms;
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    int steps = 40;
    int step = 6;
    for (int k = 1; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[k + 1]));
        else if (std::strcmp(argv[k], "--steps") == 0)
            steps = std::max(1, std::atoi(argv[k + 1]));
        else if (std::strcmp(argv[k], "--step") == 0)
            step = std::max(1, std::atoi(argv[k + 1]));
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QCursor::setPos(0, 0);

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("photo.jpg"));
    if (!dir.isValid() || !MakePhotoLikeImage(BoardView::MaxPictureSide, BoardView::MaxPictureSide).save(picture))
        return 1;
    useBenchFolders(dir);

    MainWindow game(std::nullopt);
    int loads = 0;
    QObject::connect(&game, &MainWindow::pictureLoadFinished, &game, [&loads] { ++loads; });
    game.loadPicture(picture);
    game.move(game.screen()->availableGeometry().topLeft());
    game.show();
    waitUntil([&] { return game.windowHandle()->isExposed() && loads > 0; });
    BoardView *board = part<BoardView>(game, "boardView");

    // Beside the game's window, clear of it at its largest: a window under
    // another would have its pixels clipped away.
    const QSize start = game.size();
    const QSize largest = start + QSize(steps * step, steps * step);
    QMainWindow bare;
    QWidget *bareCentral = buildBareWindow(bare);
    bare.resize(start);
    bare.move(game.frameGeometry().left() + largest.width() + 40, game.frameGeometry().top());
    bare.show();
    waitUntil([&] { return bare.windowHandle()->isExposed(); });
    settleEvents();

    Dragged gameDrag {game, PaintAtNewSize(board), {}};
    Dragged bareDrag {bare, PaintAtNewSize(bareCentral), {}};
    std::vector<double> sharpen;
    for (int run = 0; run < runs; ++run) {
        drag(gameDrag, bareDrag, start, largest, step);
        sharpen.push_back(sharpenMs(*board));
        drag(gameDrag, bareDrag, largest, start, step);
        sharpenMs(*board);
    }
    const QSize kept = board->heldPicture().size();
    std::printf("resize steps of %d px each way, %d larger and back, from %d x %d; picture kept at %d x %d; "
                "%d drags, platform %s\n",
        step, steps, start.width(), start.height(), kept.width(), kept.height(), runs,
        qPrintable(QGuiApplication::platformName()));
    const double gameMs = median(gameDrag.steps);
    const double bareMs = median(bareDrag.steps);
    std::printf("step until painted: game %.2f ms, bare window %.2f ms (%.2fx)\n", gameMs, bareMs, gameMs / bareMs);
    std::printf("sharp again once settled, at the largest size: %.2f ms\n", median(sharpen));
    return 0;
}
