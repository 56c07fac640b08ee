// The picture chooser with a full Pictures folder: how long it takes to
// open (constructed, shown and first painted) with 24 recent pictures and a
// folder of 2,000 photos whose thumbnails are cached, against the bare Qt
// window shown the same way in the same run; and, with no thumbnail cached,
// the longest the window's thread goes without answering (a 5 ms timer's
// longest gap) while the thumbnails are made, with the whole fill's time.
//
//   chooseropen [--runs N] [--photos N] [--side PX]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The photos are
// copies of one photo-like JPEG (PX wide, 3:4), so every file has a
// thumbnail of its own to make.
#include "barewindow.h"
#include "benchfolders.h"
#include "eventloopwatch.h"
#include "photo.h"
#include "picture/picturechooser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QTemporaryDir>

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

// Waits, in the event loop, until `widget` has been painted once.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void waitUntil(const std::function<bool()> &done, int ms = 600000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double openBareWindow()
{
    QElapsedTimer clock;
    clock.start();
    QMainWindow window;
    QWidget *central = buildBareWindow(window);
    FirstPaint paint(central);
    window.show();
    waitUntil([&] { return paint.painted; });
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Opened {
    double openMs; // constructed, shown, first painted
    double listedMs; // the folder's 2,000 entries in the list
    double filledMs; // every thumbnail in
    double stallMs; // the longest the thread did not answer from the start to the end of the fill
};

Opened openChooser(const PictureChooser::Contents &contents, int expected)
{
    EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    PictureChooser chooser(contents);
    FirstPaint paint(chooser.groupList(contents.group)->viewport());
    chooser.show();
    waitUntil([&] { return paint.painted; });
    Opened opened {double(clock.nsecsElapsed()) / 1e6, 0, 0, 0};
    QListWidget *folder = chooser.groupList(PictureGroup::Folder);
    waitUntil([&] { return folder->count() >= expected || chooser.isFilledIn(); });
    opened.listedMs = double(clock.nsecsElapsed()) / 1e6;
    waitUntil([&] { return chooser.isFilledIn(); });
    opened.filledMs = double(clock.nsecsElapsed()) / 1e6;
    opened.stallMs = watch.longestStallMs();
    return opened;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 11;
    int photos = 2000;
    int side = 1600;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--photos"))
            photos = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--side"))
            side = std::max(64, std::atoi(argv[++i]));
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    useBenchFolders(dir);

    // The folder: copies of one photo under their own names.
    const QString pictures = dir.filePath(QStringLiteral("Pictures/"));
    QDir().mkpath(pictures);
    const QString photo = PhotoFile(side, side * 3 / 4, 88);
    for (int i = 0; i < photos; ++i)
        QFile::copy(photo, pictures + QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    PictureChooser::Contents contents;
    contents.picturesFolder = pictures;
    contents.group = PictureGroup::Folder;
    for (int i = 0; i < 24; ++i) {
        const QByteArray path
            = QFile::encodeName(pictures + QStringLiteral("IMG_%1.jpg").arg(i * 7, 5, 10, QLatin1Char('0')));
        contents.recent.append(
            ChooserEntry {path, QStringLiteral("IMG_%1.jpg").arg(i * 7), QStringLiteral("4 × 4, won")});
    }

    // Nothing cached: every thumbnail is made, the window answering meanwhile.
    contents.thumbnails = ThumbnailPlace {dir.filePath(QStringLiteral("cache/thumbnails/"))};
    const Opened uncached = openChooser(contents, photos);
    std::printf("uncached, %d photos of %d x %d: opened %.1f ms, listed %.1f ms, filled in %.0f ms, "
                "longest stall %.1f ms\n",
        photos, side, side * 3 / 4, uncached.openMs, uncached.listedMs, uncached.filledMs, uncached.stallMs);

    // Everything cached now: the open as the player sees it most days.
    std::vector<double> bare, open, listed, filled, stalls;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(openBareWindow());
        const Opened cached = openChooser(contents, photos);
        open.push_back(cached.openMs);
        listed.push_back(cached.listedMs);
        filled.push_back(cached.filledMs);
        stalls.push_back(cached.stallMs);
    }
    std::printf("cached, median of %d runs: bare window %.1f ms; chooser opened %.1f ms, %d folder entries listed "
                "%.1f ms, all thumbnails in %.1f ms, longest stall %.1f ms\n",
        runs, median(bare), median(open), photos, median(listed), median(filled), median(stalls));
    return 0;
}
