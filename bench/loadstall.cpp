// How long the user-interface thread goes without answering while the real
// main window loads a large picture: the longest gap of a 5 ms timer from the
// request until the picture is shown, next to the load's whole duration and
// the bare decode's. Medians of several runs per picture.
//
//   loadstall [--runs N]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Writes a 4096 x 4096
// PNG of noise and a 6000 x 4000 photo-like JPEG to a temporary folder first.
#include "app/mainwindow.h"
#include "benchfolders.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "eventloopwatch.h"
#include "photo.h"
#include "picture/picture.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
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

// Noise compresses like nothing else: the slowest PNG of its size to inflate.
QImage noisePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(4096);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

struct Run {
    double stallMs;
    double loadMs;
    double decodeMs;
};

// One load through the window, until the board holds the new picture. Works
// whether the window decodes on this thread or elsewhere: it only waits for
// the window to say the load is over.
Run measure(MainWindow &window, const QString &path)
{
    EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    // Waited for from the event loop rather than a busy loop, so that the
    // waiting takes no core from a decode on another thread.
    QEventLoop loop;
    const QMetaObject::Connection done
        = QObject::connect(&window, &MainWindow::pictureLoadFinished, &loop, [&] { loop.quit(); });
    QTimer::singleShot(10000, &loop, [&] { loop.quit(); });
    window.loadPicture(path);
    loop.exec();
    QObject::disconnect(done);
    QCoreApplication::processEvents(); // the paint that follows
    Run run {watch.longestStallMs(), double(clock.nsecsElapsed()) / 1e6, 0};
    QElapsedTimer decode;
    decode.start();
    decodePicture(
        path, part<BoardView>(window, "boardView")->size() * part<BoardView>(window, "boardView")->devicePixelRatioF());
    run.decodeMs = double(decode.nsecsElapsed()) / 1e6;
    return run;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[k + 1]));
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("noise-4096.png"));
    const QString small = dir.filePath(QStringLiteral("small.png"));
    if (!dir.isValid() || !noisePicture(4096).save(png) || !MakePhotoLikeImage(600, 600).save(small))
        return 1;
    const QString jpeg = PhotoFile(6000, 4000);

    useBenchFolders(dir);
    MainWindow window(std::nullopt);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    for (const QString &path : {png, jpeg}) {
        std::vector<double> stall, load, decode;
        for (int k = 0; k < runs; ++k) {
            measure(window, small); // a different picture in between, so every load changes it
            const Run run = measure(window, path);
            stall.push_back(run.stallMs);
            load.push_back(run.loadMs);
            decode.push_back(run.decodeMs);
        }
        std::printf(
            "%-16s longest stall %7.1f ms   load until shown %7.1f ms   bare decode %7.1f ms   (medians of %d)\n",
            qPrintable(QFileInfo(path).fileName()), median(stall), median(load), median(decode), runs);
    }
    return 0;
}
