// Start Game, the glide and the save at quitting on the real main window,
// against floors taken in the same run: a plain memcpy of the picture, a
// repaint of the bare picture with no game on it (what any change of the
// whole board costs at least), and QSaveFile writing as many bytes as the
// save does.
//
// Runs the real main window on the offscreen platform, styled as the game
// starts it (pass --plain-style to leave the style sheet out and see what it
// costs). The "Painted" variants also let Qt paint what the handler changed,
// which is what the player waits for; the others pause the clock for that.
#include "app/mainwindow.h"
#include "app/style.h"
#include "benchfolders.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "game/game.h"
#include "photo.h"
#include "picture/picture.h"
#include "startup/versioninfo.h"
#include "userdata/savedgame.h"
#include "userdata/userfiles.h"
#include "windowparts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
MainWindow *Window = nullptr;
QString BenchPicturePath;

void paintPending()
{
    QCoreApplication::processEvents();
}

// A load through the window, until it has come back from the decoding thread
// and is painted.
void loadShown(const QString &path)
{
    QEventLoop loop;
    QObject::connect(Window, &MainWindow::pictureLoadFinished, &loop, &QEventLoop::quit);
    Window->loadPicture(path);
    loop.exec();
    paintPending();
}

void BM_Memcpy600x600(benchmark::State &state)
{
    const QImage src = part<BoardView>(*Window, "boardView")->shownPicture();
    QImage dst(src.size(), src.format());
    for (auto _ : state) {
        std::memcpy(dst.bits(), src.constBits(), size_t(src.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * src.sizeInBytes());
}
BENCHMARK(BM_Memcpy600x600)->Unit(benchmark::kMicrosecond);

// The floor of every whole-board change: the picture alone, repainted.
void BM_BarePicturePainted(benchmark::State &state)
{
    loadShown(BenchPicturePath);
    for (auto _ : state) {
        part<BoardView>(*Window, "boardView")->update();
        paintPending();
    }
}
BENCHMARK(BM_BarePicturePainted)->Unit(benchmark::kMillisecond);

// Choosing a large photo until the window shows it: the whole load (decode
// at the board's size, reset of the game, the picture set on the board) and
// the paint that follows. The window's own picture comes back afterwards.
void BM_LoadPhotoShown(benchmark::State &state)
{
    const QString photo = PhotoFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        loadShown(photo);
    loadShown(BenchPicturePath);
}
BENCHMARK(BM_LoadPhotoShown)->Args({6000, 4000})->Unit(benchmark::kMillisecond);

void setBoardCount(int count)
{
    part<QSpinBox>(*Window, "columnsSpinBox")->setValue(count);
    part<QSpinBox>(*Window, "rowsSpinBox")->setValue(count);
}

// The whole Start Game handler; painting its result happens off the clock.
void BM_StartGame(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    for (auto _ : state) {
        Window->startGame();
        state.PauseTiming();
        paintPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartGame)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// Start Game until the new board is painted.
void BM_StartGamePainted(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    for (auto _ : state) {
        Window->startGame();
        paintPending();
    }
}
BENCHMARK(BM_StartGamePainted)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// The same for each kind of game (0 Swap, 1 Slide, 2 Shift): the deal of
// Slide and Shift, and their marks on the board (the gap, the arrows).
void BM_StartGamePaintedKind(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    sessionOf(*Window).setKind(AllGameKinds[state.range(1)]);
    for (auto _ : state) {
        Window->startGame();
        paintPending();
    }
    sessionOf(*Window).setKind(GameKind::Swap);
}
BENCHMARK(BM_StartGamePaintedKind)->Args({10, 0})->Args({10, 1})->Args({10, 2})->Unit(benchmark::kMillisecond);

// Picks the two tiles furthest apart that are not at home, so both are shown
// and glide the longest way, and starts their glide. The glide timer is
// stopped: the benchmark calls its handler itself.
void startGlide()
{
    const Game &game = Window->game();
    std::vector<Cell> shown;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            shown.push_back(cell);
    std::sort(shown.begin(), shown.end());
    emit part<BoardView>(*Window, "boardView")->tileClicked(shown.front());
    emit part<BoardView>(*Window, "boardView")->tileClicked(shown.back());
    part<QTimer>(*Window, "glideTimer")->stop();
}

template <bool Paint> void glideSteps(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    Window->startGame();
    paintPending();
    startGlide();
    paintPending();
    long glides = 0;
    for (auto _ : state) {
        sessionOf(*Window).advanceGlide();
        if (Paint)
            paintPending();
        if (!sessionOf(*Window).isGliding()) {
            state.PauseTiming();
            ++glides;
            paintPending();
            if (Window->game().isWon())
                Window->startGame();
            startGlide();
            paintPending();
            state.ResumeTiming();
        }
    }
    state.counters["glides"] = double(glides);
}

// One tick of the glide timer: moves two tiles (or, every 34th tick, lands them).
void BM_GlideStep(benchmark::State &state)
{
    glideSteps<false>(state);
}
BENCHMARK(BM_GlideStep)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

// The same tick with the repaint it causes.
void BM_GlideStepPainted(benchmark::State &state)
{
    glideSteps<true>(state);
}
BENCHMARK(BM_GlideStepPainted)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

// What quitting costs with a glide in flight: the game brought to rest and
// saved (its picture was written in the background as the game began).
void BM_SaveAtQuit(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    Window->startGame();
    startGlide();
    sessionOf(*Window).advanceGlide();
    Window->saveGameForLater(); // waits for the picture written ahead
    for (auto _ : state)
        Window->saveGameForLater();
    const qint64 bytes = QFileInfo(savedGameTextPath(appIdentity().dataFolder)).size();
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveAtQuit)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// The tick of the glide timer that lands a move, which saves the game so
// that a program killed outright loses no more than the glide in flight.
void BM_LandingSaved(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    Window->startGame();
    Window->saveGameForLater(); // waits for the picture written ahead
    for (auto _ : state) {
        state.PauseTiming();
        if (Window->game().isWon())
            Window->startGame();
        startGlide();
        // Every step but the landing, found on a copy of the game.
        for (std::optional<Glide> next = sessionOf(*Window).motion().glide; next && !next->advance(GlideTickMs);
             next = sessionOf(*Window).motion().glide)
            sessionOf(*Window).advanceGlide();
        state.ResumeTiming();
        sessionOf(*Window).advanceGlide();
    }
}
BENCHMARK(BM_LandingSaved)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// The floor of every save: the game's own writer putting as many bytes into
// the same folder.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    writeFileAtomically(path, bytes);
}

void BM_SaveFloorSameBytes(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    Window->startGame();
    Window->saveGameForLater();
    const QByteArray bytes(QFileInfo(savedGameTextPath(appIdentity().dataFolder)).size(), 'x');
    const QString path = appIdentity().dataFolder + QStringLiteral("floor.txt");
    for (auto _ : state)
        writeBytes(path, bytes);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveFloorSameBytes)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// The picture's part, written in the background as a game begins: only a
// player who quits before it is done waits for it.
void BM_SavePicture(benchmark::State &state)
{
    const QImage picture = part<BoardView>(*Window, "boardView")->shownPicture();
    const QString path = appIdentity().dataFolder + QStringLiteral("picture-bench.png");
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray png = encodeSavedPicture(picture);
        writeBytes(path, png);
        bytes = png.size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SavePicture)->Unit(benchmark::kMillisecond);

void BM_SavePictureFloorSameBytes(benchmark::State &state)
{
    const QByteArray bytes(encodeSavedPicture(part<BoardView>(*Window, "boardView")->shownPicture()).size(), 'x');
    const QString path = appIdentity().dataFolder + QStringLiteral("floor.png");
    for (auto _ : state)
        writeBytes(path, bytes);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SavePictureFloorSameBytes)->Unit(benchmark::kMillisecond);
} // namespace

// Removes flag from the arguments; true when it was there.
bool takeFlag(int &argc, char **argv, const char *flag)
{
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], flag) == 0) {
            for (int m = k; m < argc; ++m)
                argv[m] = argv[m + 1];
            --argc;
            return true;
        }
    }
    return false;
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool plainStyle = takeFlag(argc, argv, "--plain-style");
    const bool pointerAway = takeFlag(argc, argv, "--pointer-away");

    // Set up as the game's own start does.
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    if (!plainStyle)
        applySapphireKamri(app);
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("style", plainStyle ? "plain" : "Sapphire Kamri");
    benchmark::AddCustomContext("pointer", pointerAway ? "away from the window" : "where the platform puts it");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    if (!dir.isValid() || !MakePhotoLikeImage(600, 600).save(file))
        return 1;

    // The saved game, the best results and the remembered board size go to
    // the session's folder (on the same disk as the user's), never into the
    // user's own files.
    useBenchFolders(dir);
    // No update check: it would add a thread's work to the timings and
    // count runs in the user's settings.
    MainWindow window(std::nullopt);
    // The start looks for a saved game and picture.png on the decoding
    // thread; the measurements begin once it has finished.
    bool started = false;
    QObject::connect(&window, &MainWindow::pictureLoadFinished, &window, [&started] { started = true; });
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed() || !started)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (pointerAway) {
        // With no pointer over the window, showing a widget needs no pointer query.
        QCursor::setPos(window.frameGeometry().bottomRight() + QPoint(50, 50));
        paintPending();
    }
    seedRandom(20240601); // the same boards in every run
    Window = &window;
    BenchPicturePath = file;
    loadShown(file);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    part<QTimer>(window, "clockTimer")->stop();
    return 0;
}
