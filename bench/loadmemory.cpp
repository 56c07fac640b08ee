// What picture loads leave behind: the real main window loads photos one
// after another (20 by default), and after each load is shown this prints the
// process's resident memory, the heap in use and the threads. A process that
// gives freed decode buffers back keeps its resident size flat while the
// heap stays flat; one whose allocator keeps them grows.
//
//   loadmemory [--loads N] [--plain-process]
//
// --plain-process leaves out the game's process settings (its malloc and
// thread-pool limits), for the figures before them in the same run.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The photos (JPEG
// 6000 x 4000 and 4000 x 3000, a PNG of 2400 x 1600) are written to a
// temporary folder first and loaded in turn.
#include "app/mainwindow.h"
#include "benchfolders.h"
#include "common/appidentity.h"
#include "common/processmemory.h"
#include "photo.h"
#include "procmem.h"
#include "startup/versioninfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace {
// Bytes handed out by malloc and not yet freed, mapped chunks included.
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Runs the event loop until the window has shown the load, or 20 s went by.
bool waitForLoad(MainWindow &window)
{
    QEventLoop loop;
    bool applied = false;
    const QMetaObject::Connection done
        = QObject::connect(&window, &MainWindow::pictureLoadFinished, &loop, [&](bool ok) {
              applied = ok;
              loop.quit();
          });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(done);
    return applied;
}

// Lets queued work (the old picture's release, a deferred delete, the
// allocator's return of memory) happen before the next reading.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int loads = 20;
    bool plain = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--loads") == 0 && k + 1 < argc)
            loads = std::max(1, std::atoi(argv[++k]));
        else if (std::strcmp(argv[k], "--plain-process") == 0)
            plain = true;
    }
    if (!plain)
        limitIdleMemory();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo-2400.png"));
    if (!dir.isValid() || !MakePhotoLikeImage(2400, 1600, 7).save(png))
        return 1;
    const QStringList photos {PhotoFile(6000, 4000), PhotoFile(4000, 3000), png};

    useBenchFolders(dir);
    MainWindow window(std::nullopt);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The start looks for a picture of its own; none is there.
    if (window.isLoadingPicture())
        waitForLoad(window);
    settle();

    const long startKiB = StatusKiB("VmRSS");
    const double startHeap = heapInUseMiB();
    std::printf("%s: before the loads  rss %6.1f MiB  heap %5.1f MiB  threads %d\n",
        plain ? "plain process" : "game's settings", double(startKiB) / 1024.0, startHeap, threadCount());
    long firstKiB = 0;
    for (int k = 0; k < loads; ++k) {
        window.loadPicture(photos.at(k % photos.size()));
        if (!waitForLoad(window)) {
            std::fprintf(stderr, "load %d was not shown\n", k + 1);
            return 1;
        }
        settle();
        const long rss = StatusKiB("VmRSS");
        if (k == 0)
            firstKiB = rss;
        std::printf("load %2d  rss %6.1f MiB  heap %5.1f MiB  threads %d\n", k + 1, double(rss) / 1024.0,
            heapInUseMiB(), threadCount());
    }
    const long lastKiB = StatusKiB("VmRSS");
    std::printf("%s: rss after the first load %.1f MiB, after %d loads %.1f MiB (growth %+.1f MiB); heap %.1f -> "
                "%.1f MiB; threads %d\n",
        plain ? "plain process" : "game's settings", double(firstKiB) / 1024.0, loads, double(lastKiB) / 1024.0,
        double(lastKiB - firstKiB) / 1024.0, startHeap, heapInUseMiB(), threadCount());
    return 0;
}
