// How long the window's thread stands still at each landed move when the
// disk is slow: every fsync() and fdatasync() of the process is made to take
// 0, 20, 100 or 500 ms first (as a busy disk, a USB stick or a network home
// folder would; syncprobe.h stands in for the C library's), and the frame of
// the glide timer that lands a move is timed, the first landing after Start
// Game apart. The floor is the same timer's frame that does not land (nothing
// saved). Medians over the moves of a 4 x 4 game.
//
//   savestall [--delays 0,20,100,500] [--moves 6]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "syncprobe.h"

#include "app/mainwindow.h"
#include "benchfolders.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "game/game.h"
#include "photo.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Until the disk has been left alone for a while: whatever was written in
// the background (or was not) is done.
void letTheDiskSettle()
{
    int seen = SyncProbe::onOtherThreads + SyncProbe::onMainThread;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
        const int now = SyncProbe::onOtherThreads + SyncProbe::onMainThread;
        if (now != seen || SyncProbe::inFlight > 0) {
            seen = now;
            quiet.restart();
        }
    }
}

struct LandingFrames {
    double landingMs = 0; // the frame that landed it
    std::vector<double> otherFramesMs; // the frames before
};

// One tile put home by two clicks, its glide run frame by frame.
LandingFrames moveOneHome(MainWindow &window)
{
    LandingFrames move;
    const Game &game = window.game();
    auto *board = part<BoardView>(window, "boardView");
    for (Cell from : game.board().stackingOrder()) {
        const Cell home = game.board().homeOf(from);
        if (home == from || !game.showsTile(from))
            continue;
        QTest::mouseClick(board, Qt::LeftButton, {}, game.geometry().tileRect(home).center());
        QTest::mouseClick(board, Qt::LeftButton, {}, game.geometry().tileRect(from).center());
        while (part<QTimer>(window, "glideTimer")->isActive()) {
            const bool lands = [&] {
                std::optional<Glide> next = sessionOf(window).motion().glide;
                return !next || next->advance(GlideTickMs);
            }();
            QElapsedTimer frame;
            frame.start();
            sessionOf(window).advanceGlide();
            QCoreApplication::processEvents(); // its paint
            (lands ? move.landingMs : move.otherFramesMs.emplace_back()) = msSince(frame);
        }
        return move;
    }
    return move;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> delays {0, 20, 100, 500};
    int moves = 6;
    for (int k = 1; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--moves") == 0)
            moves = std::max(1, std::atoi(argv[k + 1]));
        if (std::strcmp(argv[k], "--delays") == 0) {
            delays.clear();
            for (const QByteArray &d : QByteArray(argv[k + 1]).split(','))
                delays.push_back(d.toInt());
        }
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("photo.png"));
    if (!dir.isValid() || !MakePhotoLikeImage(1200, 1200).save(picture))
        return 1;
    useBenchFolders(dir);

    std::printf("%-10s | %-12s | %-12s | %-12s | %-12s | %-10s | %-12s | %-12s | %s\n", "sync delay", "landing",
        "longest", "first landing", "floor frame", "Start Game", "syncs on the", "window-thread", "quit");
    std::printf("%-10s | %-12s | %-12s | %-12s | %-12s | %-10s | %-12s | %-12s | %s\n", "", "(median)", "landing",
        "after Start", "(no save)", "click", "window's thread", "syncs per move", "(close)");
    for (size_t round = 0; round < delays.size(); ++round) {
        const int delay = delays[round];
        SyncProbe::delayMs = 0;
        MainWindow window(std::nullopt);
        for (QTimer *timer : {part<QTimer>(window, "clockTimer"), part<QTimer>(window, "glideTimer")})
            timer->setInterval(std::numeric_limits<int>::max());
        window.show();
        while (!window.windowHandle() || !window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.loadPicture(picture);
        while (window.isLoadingPicture())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        letTheDiskSettle();

        SyncProbe::delayMs = delay;
        // A new size each round: Start Game writes the remembered size too.
        part<QSpinBox>(window, "columnsSpinBox")->setValue(4);
        part<QSpinBox>(window, "rowsSpinBox")->setValue(round % 2 ? 5 : 4);
        SyncProbe::reset();
        QElapsedTimer startGame;
        startGame.start();
        QTest::mouseClick(part<QPushButton>(window, "startGameButton"), Qt::LeftButton);
        const double startGameMs = msSince(startGame);
        const int startGameSyncs = SyncProbe::onMainThread;
        SyncProbe::reset();
        const LandingFrames first = moveOneHome(window);
        std::vector<double> landings, floor = first.otherFramesMs;
        for (int k = 0; k < moves && !window.game().isWon(); ++k) {
            letTheDiskSettle();
            const LandingFrames move = moveOneHome(window);
            landings.push_back(move.landingMs);
            floor.insert(floor.end(), move.otherFramesMs.begin(), move.otherFramesMs.end());
        }
        const int mainSyncs = SyncProbe::onMainThread;
        letTheDiskSettle();
        // Quitting mid-game: the save and the window's size, waited for.
        QElapsedTimer quitting;
        quitting.start();
        window.close();
        const double quitMs = msSince(quitting);
        std::printf("%7d ms | %9.1f ms | %9.1f ms | %9.1f ms | %9.2f ms | %7.1f ms | %15d | %14.1f | %.0f ms\n", delay,
            median(landings), *std::max_element(landings.begin(), landings.end()), first.landingMs, median(floor),
            startGameMs, startGameSyncs, double(mainSyncs) / double(landings.size() + 1), quitMs);
        std::fflush(stdout);
        SyncProbe::delayMs = 0;
    }
    return 0;
}
