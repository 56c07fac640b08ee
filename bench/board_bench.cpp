// Start Game and the glide: the pixel work alone against a plain memcpy of
// the picture (the floor), the whole Start Game handler with its widgets, and
// one glide step.
//
// Runs the real main window on the offscreen platform, styled as the game
// starts it (pass --plain-style to leave the style sheet out and see what it
// costs). The "Painted" variants also let Qt paint what the handler changed,
// which is what the player waits for; the others pause the clock for that.
#include "app/appform.h"
#include "app/boardlogic.h"
#include "app/boardwidgets.h"
#include "app/gamestate.h"
#include "app/picture.h"
#include "app/style.h"
#include "common/appglobals.h"
#include "photo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <vector>

namespace {
TAppForm *Form = nullptr;
QImage Picture; // the 600 x 600 picture Start Game cuts, as the window holds it
QString PictureFile;

void paintPending()
{
    QCoreApplication::processEvents();
}

void BM_Memcpy600x600(benchmark::State &state)
{
    const QImage src = Picture;
    QImage dst(src.size(), src.format());
    for (auto _ : state) {
        std::memcpy(dst.bits(), src.constBits(), size_t(src.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * src.sizeInBytes());
}
BENCHMARK(BM_Memcpy600x600)->Unit(benchmark::kMicrosecond);

// What Start Game does to pixels: stretch the picture to the board and cut
// C x C tiles from it into tiles of their own. Arguments: C, then the side of
// the square picture (300 shows the cost of stretching a small one).
void BM_TilePixels(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int side = int(state.range(1));
    const QImage picture = side == Picture.width() ? Picture : Picture.scaled(side, side);
    std::vector<QImage> tiles(size_t(count * count));
    for (auto _ : state) {
        QImage work = picture;
        stretchBitmap(work, 600, 600);
        const BoardGeometry geo {work.width(), work.height(), count, count};
        const QSize tileSize(geo.tileWidth(), geo.tileHeight());
        size_t k = 0;
        for (int i = 1; i <= count; ++i) {
            for (int j = 1; j <= count; ++j) {
                QImage tile(tileSize, QImage::Format_RGB32);
                copyTileBlock(work, geo.sourceOrigin(i, j), tile);
                tiles[k++] = std::move(tile);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TilePixels)->Args({4, 600})->Args({10, 600})->Args({10, 300})->Unit(benchmark::kMicrosecond);

// Choosing a large photo until the window shows it: the whole load handler
// (decode at the board's size, reset of the game, the picture set on the
// board) and the paint that follows. The window's own picture comes back
// afterwards.
void BM_LoadPhotoShown(benchmark::State &state)
{
    const QString photo = PhotoFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        Form->ResimYukle(photo);
        paintPending();
    }
    Form->ResimYukle(PictureFile);
    paintPending();
}
BENCHMARK(BM_LoadPhotoShown)->Args({6000, 4000})->Unit(benchmark::kMillisecond);

void setBoardCount(int count)
{
    Form->Columns->setValue(count);
    Form->Rows->setValue(count);
}

// The whole Start Game handler; painting its result happens off the clock.
void BM_StartGame(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    for (auto _ : state) {
        Form->Button1Click();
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
        Form->Button1Click();
        paintPending();
    }
}
BENCHMARK(BM_StartGamePainted)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// The progress bar's share of Start Game: C x C steps while it is shown. A
// step that moves the bar repaints it at once (QProgressBar::setValue), so on
// a real display every step is a paint and a flush.
void BM_ProgressSteps(benchmark::State &state)
{
    const int steps = int(state.range(0) * state.range(0));
    QProgressBar *bar = Form->ProgressBar1;
    for (auto _ : state) {
        bar->setValue(0);
        bar->setMaximum(steps);
        bar->show();
        for (int k = 0; k < steps; ++k)
            bar->setValue(bar->value() + 1);
        bar->setValue(bar->maximum());
        bar->hide();
        state.PauseTiming();
        paintPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgressSteps)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// Picks the two tiles furthest apart that are not at home, so both are shown
// and glide the longest way, and starts their glide. The glide timer is
// stopped: the benchmark calls its handler itself.
void startGlide()
{
    PictureBox *a = nullptr;
    PictureBox *b = nullptr;
    for (int c = 1; c <= BoardColumns && !a; ++c)
        for (int r = 1; r <= BoardRows && !a; ++r)
            if (!cellAtHome(c, r))
                a = TileTable[c][r].Image;
    for (int c = BoardColumns; c >= 1 && !b; --c)
        for (int r = BoardRows; r >= 1 && !b; --r)
            if (!cellAtHome(c, r) && TileTable[c][r].Image != a)
                b = TileTable[c][r].Image;
    Form->PictureClick(a);
    Form->PictureClick(b);
    Form->TimerSwap->stop();
}

bool glideOver()
{
    return Form->Shape2->isHidden();
}

template <bool Paint> void glideSteps(benchmark::State &state)
{
    setBoardCount(int(state.range(0)));
    Form->Button1Click();
    paintPending();
    startGlide();
    paintPending();
    long glides = 0;
    for (auto _ : state) {
        Form->TimerSwapTimer();
        if (Paint)
            paintPending();
        if (glideOver()) {
            state.PauseTiming();
            ++glides;
            paintPending();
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

    TAppForm form;
    // The update check has no part in what is measured: it would add a
    // thread's work to the timings and count runs in the user's settings.
    form.TimerChecker->stop();
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (pointerAway) {
        // With no pointer over the window, showing a widget needs no pointer query.
        QCursor::setPos(form.frameGeometry().bottomRight() + QPoint(50, 50));
        paintPending();
    }
    seedRandom(20240601); // the same boards in every run
    form.ResimYukle(file);
    paintPending();
    Form = &form;
    Picture = form.MyPicture->picture();
    PictureFile = file;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.TimerElapsedTime->stop();
    return 0;
}
