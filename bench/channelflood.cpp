// The single window's channel under pressure, on the real main window wired
// as the game's start wires it:
//   - a flood of second starts handing over pictures while the window asks
//     "Abandon this game?" and nobody answers: the boxes open at the end, the
//     resident memory it added, and each start's time, next to the floor of
//     the same starts against the channel alone (no window behind it);
//   - SIGTERM while a start trickles a byte at a time into the channel: the
//     time until the window's thread takes the signal, next to the floor of
//     the same signal with nobody connected;
//   - another user squatting the channel's name in the abstract namespace
//     with a full queue (as root only): the time until the real start may
//     open its window, next to a plain start.
//
//   channelflood [--runs N] [--handovers N]
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "common/appidentity.h"
#include "common/quitsignals.h"
#include "procmem.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `work` on a thread of its own while this thread's event loop runs.
template <typename Work> auto whileLoopRuns(Work work)
{
    auto result = std::async(std::launch::async, std::move(work));
    // Waiting for events, so that each is taken the moment it comes; the
    // timer only wakes the loop to look at the work.
    QTimer wake;
    wake.start(5);
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return result.get();
}

int openBoxes()
{
    int open = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        open += qobject_cast<QMessageBox *>(widget) && widget->isVisible();
    return open;
}

// `count` starts one after the other, each handing over a picture; the
// median of their times in milliseconds.
double handOverMany(const WindowPlace &place, int count, const QByteArray &picture)
{
    return whileLoopRuns([=] {
        std::vector<double> times;
        for (int k = 0; k < count; ++k) {
            QElapsedTimer clock;
            clock.start();
            InstanceChannel start(place);
            if (start.start(picture) != InstanceChannel::Start::HandedOver)
                std::fprintf(stderr, "a start was not handed over\n");
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        return median(times);
    });
}

sockaddr_un addressOf(const QByteArray &address, socklen_t &length)
{
    sockaddr_un socket {};
    socket.sun_family = AF_UNIX;
    std::memcpy(socket.sun_path, address.constData(), size_t(address.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()) + (address.startsWith('\0') ? 0 : 1));
    return socket;
}

// From SIGTERM, sent from another thread `afterMs` from now as the desktop
// would send it, to the window's thread taking it, in milliseconds.
double signalTaken(int afterMs)
{
    QuitSignals quitSignals;
    std::atomic<bool> taken = false;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> sentNs = 0;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&] { taken = true; });
    std::thread desktop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        sentNs = clock.nsecsElapsed();
        ::kill(::getpid(), SIGTERM);
    });
    QTimer wake;
    wake.start(5);
    while (!taken && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(clock.nsecsElapsed() - sentNs) / 1e6;
    desktop.join();
    return ms;
}

// A first start's time with another user holding the channel's abstract
// name and a full queue; nullopt when that user can't be made.
std::optional<double> squattedStart(const WindowPlace &folders, bool squatted)
{
    WindowPlace place = folders;
    place.runtimeFolder.clear();
    const QByteArray address = channelAddress(place);
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return std::nullopt;
    const pid_t squatter = squatted ? ::fork() : pid_t(-1);
    if (squatter == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        char report = 'x';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            socklen_t length = 0;
            sockaddr_un name = addressOf(address, length);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&name), length) == 0 && ::listen(fd, 0) == 0) {
                for (int i = 0; i < 8; ++i)
                    ::connect(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0),
                        reinterpret_cast<const sockaddr *>(&name), length);
                report = 'r';
            }
        }
        (void)!::write(ready[1], &report, 1);
        char byte;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char report = 'r';
    if (squatted && ::read(ready[0], &report, 1) != 1)
        report = 'x';
    std::optional<double> ms;
    if (report == 'r') {
        QElapsedTimer clock;
        clock.start();
        InstanceChannel first(place);
        first.start(std::nullopt);
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    if (squatter > 0)
        ::waitpid(squatter, nullptr, 0);
    return ms;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    int handOvers = 3000;
    for (int k = 1; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[k + 1]));
        if (std::strcmp(argv[k], "--handovers") == 0)
            handOvers = std::max(1, std::atoi(argv[k + 1]));
    }
    QApplication app(argc, argv);
    // Offscreen, every hand-over's raise() says it can't: a line each.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    for (const char *folder : {"data", "run", "config", "alone/data", "squat/data"})
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700);
    const auto placeOf = [&](const char *data) {
        return WindowPlace {QFile::encodeName(dir.filePath(QString::fromLatin1(data))) + '/', "offscreen:", "bench",
            QFile::encodeName(dir.filePath(QStringLiteral("run")))};
    };
    AppIdentity identity
        = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
    identity.dataFolder = dir.filePath(QStringLiteral("data/"));
    setAppIdentity(identity);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    writeAskBeforeAbandoning(true);

    // A played game, so that every picture handed over is asked about.
    QImage picture(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    const QString board = dir.filePath(QStringLiteral("board.png"));
    picture.save(board);
    MainWindow window(std::nullopt);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    while (window.isLoadingPicture())
        QCoreApplication::processEvents();
    window.loadPicture(board);
    while (window.isLoadingPicture())
        QCoreApplication::processEvents();
    window.startGame();
    sessionOf(window).pick(Cell {0, 0});
    sessionOf(window).pick(Cell {1, 0});
    while (sessionOf(window).isGliding())
        sessionOf(window).advanceGlide();

    InstanceChannel channel(placeOf("data"));
    channel.start(std::nullopt);
    QObject::connect(&channel, &InstanceChannel::activationRequested, &window, [&] { window.comeForward(); });
    QObject::connect(&channel, &InstanceChannel::pictureHandedOver, &window,
        [&](const QByteArray &path) { window.openPictureFromOutside(path); });
    InstanceChannel alone(placeOf("alone/data"));
    alone.start(std::nullopt);

    // The flood, once: the question opens at the first hand-over and stays
    // open (its loop runs this thread's events from then on), so the
    // figures are read, and the question answered, from a timer.
    const QByteArray named = QFile::encodeName(board);
    const long floorBefore = StatusKiB("VmRSS");
    ResetPeakRss();
    const double floorMs = handOverMany(placeOf("alone/data"), handOvers, named);
    const long floorPeak = StatusKiB("VmHWM");
    const long before = StatusKiB("VmRSS");
    ResetPeakRss();
    auto flood = std::async(std::launch::async, [&] {
        std::vector<double> times;
        for (int k = 0; k < handOvers; ++k) {
            QElapsedTimer clock;
            clock.start();
            InstanceChannel start(placeOf("data"));
            if (start.start(named) != InstanceChannel::Start::HandedOver)
                std::fprintf(stderr, "a start was not handed over\n");
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        return median(times);
    });
    double floodMs = -1;
    int boxes = 0;
    long peak = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (floodMs >= 0 || flood.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        floodMs = flood.get();
        // What the last starts were answered for is posted by now.
        for (int k = 0; k < 20; ++k)
            QCoreApplication::processEvents();
        boxes = openBoxes();
        peak = StatusKiB("VmHWM");
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->done(QMessageBox::No);
    });
    poll.start(1);
    while (floodMs < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    poll.stop();
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents();
    std::printf("%d hand-overs to a played game: %d box(es) open at the end, resident +%.1f MB (peak), "
                "%.3f ms per start; floor, the channel alone: +%.1f MB, %.3f ms per start (medians)\n",
        handOvers, boxes, double(peak - before) / 1024, floodMs, double(floorPeak - floorBefore) / 1024, floorMs);

    // SIGTERM with a start trickling its message into the channel, a byte
    // every half second, for longer than the signal takes to come.
    std::vector<double> plain, trickled;
    for (int k = 0; k < runs; ++k) {
        plain.push_back(signalTaken(300));
        socklen_t length = 0;
        const sockaddr_un address = addressOf(channelAddress(placeOf("data")), length);
        const int trickler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(trickler, reinterpret_cast<const sockaddr *>(&address), length);
        std::atomic<bool> stop = false;
        std::thread trickling([&] {
            for (const char byte : QByteArray("P/home/p/sky.png")) {
                if (stop || ::send(trickler, &byte, 1, MSG_NOSIGNAL) != 1)
                    break;
                for (int slice = 0; slice < 50 && !stop; ++slice)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        trickled.push_back(signalTaken(300));
        stop = true;
        trickling.join();
        ::close(trickler);
        // The next round's floor starts with the channel idle again.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents();
    }
    std::printf("SIGTERM taken %.2f ms after it came, with a start trickling a byte every 0.5 s; floor, nobody "
                "connected: %.2f ms (medians of %d)\n",
        median(trickled), median(plain), runs);

    // The real start with another user squatting its channel's name.
    std::vector<double> plainStart, squatted;
    for (int k = 0; k < runs; ++k) {
        const std::optional<double> floorStart = squattedStart(placeOf("squat/data"), false);
        const std::optional<double> squattedTime = squattedStart(placeOf("squat/data"), true);
        if (!floorStart || !squattedTime)
            break;
        plainStart.push_back(*floorStart);
        squatted.push_back(*squattedTime);
    }
    if (squatted.empty())
        std::printf("start with the name squatted: needs root to make the other user\n");
    else
        std::printf("first start with another user squatting the name, queue full: %.2f ms; floor, a plain first "
                    "start: %.2f ms (medians of %zu)\n",
            median(squatted), median(plainStart), squatted.size());
    return 0;
}
