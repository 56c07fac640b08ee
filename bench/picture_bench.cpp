// Choosing a large photo until it can be shown: the game's decodePicture
// against a bare scaled decode (the floor) and a full-size decode.
//
// Time is measured in this process. Memory is the peak resident size above
// the idle process, measured in a fresh child process per case (this binary
// run with --memory-case), so that one case's freed heap never hides the
// next one's peak. Counter peak_MB is in 10^6 bytes.
#include "photo.h"
#include "picture/picture.h"
#include "procmem.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const QSize Board(600, 600);

// Large enough for any full decode of the test photos: a 48-megapixel
// picture needs 192 MB as RGB32, above Qt's default of 128 MB.
constexpr int RaisedAllocationLimitMB = 512;

enum class Case { Picture, Scaled, Full };

QImage decode(Case c, const QString &file)
{
    switch (c) {
    case Case::Picture: return decodePicture(file, Board);
    case Case::Scaled: {
        QImageReader reader(file, "jpeg");
        reader.setScaledSize(Board);
        return reader.read();
    }
    case Case::Full: {
        const int before = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(RaisedAllocationLimitMB);
        QImageReader reader(file, "jpeg");
        QImage img = reader.read();
        QImageReader::setAllocationLimit(before);
        return img;
    }
    }
    return {};
}

const char *caseName(Case c)
{
    switch (c) {
    case Case::Picture: return "picture";
    case Case::Scaled: return "scaled";
    case Case::Full: return "full";
    }
    return "";
}

// Child side: decode once and print the peak above the idle process in KiB.
int memoryChild(const char *name, const char *file)
{
    Case c = Case::Picture;
    if (std::strcmp(name, "scaled") == 0)
        c = Case::Scaled;
    else if (std::strcmp(name, "full") == 0)
        c = Case::Full;
    const long idle = StatusKiB("VmRSS");
    const bool reset = ResetPeakRss();
    const long peakBefore = StatusKiB("VmHWM");
    const QImage img = decode(c, QString::fromLocal8Bit(file));
    const long peak = StatusKiB("VmHWM");
    if (img.isNull() || !reset || peakBefore > idle + 64) {
        std::fprintf(stderr, "memory case %s failed (decoded: %d, peak reset: %d)\n", name, !img.isNull(), reset);
        return 1;
    }
    std::printf("%ld\n", peak - idle);
    return 0;
}

// Median over three fresh processes, cached per case and file.
double peakAboveIdleMB(Case c, const QString &file)
{
    static QHash<QString, double> cache;
    const QString key = QString::fromLatin1(caseName(c)) + QLatin1Char('|') + file;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    std::vector<double> runs;
    for (int k = 0; k < 3; ++k) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--memory-case"), QString::fromLatin1(caseName(c)), file});
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            return -1;
        runs.push_back(child.readAllStandardOutput().trimmed().toDouble() * 1024 / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    cache.insert(key, runs[1]);
    return runs[1];
}

void runCase(benchmark::State &state, Case c)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    const QString file = PhotoFile(w, h);
    QSize shown;
    for (auto _ : state) {
        QImage img = decode(c, file);
        if (img.isNull()) {
            state.SkipWithError("decode failed");
            return;
        }
        shown = img.size();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["peak_MB"] = peakAboveIdleMB(c, file);
    state.counters["out_w"] = shown.width();
    state.counters["out_h"] = shown.height();
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}

void BM_DecodePicture(benchmark::State &state)
{
    runCase(state, Case::Picture);
}

void BM_BareScaledDecode(benchmark::State &state)
{
    runCase(state, Case::Scaled);
}

void BM_FullDecode(benchmark::State &state)
{
    runCase(state, Case::Full);
    // What a plain QImage load does with the same file under the default limit.
    const QString file = PhotoFile(int(state.range(0)), int(state.range(1)));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const bool plainLoads = !QImage(file).isNull();
    qInstallMessageHandler(previous);
    state.counters["plain_load_ok"] = plainLoads ? 1 : 0;
}

void photoSizes(benchmark::internal::Benchmark *b)
{
    b->Args({6000, 4000})->Args({8000, 6000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DecodePicture)->Apply(photoSizes);
BENCHMARK(BM_BareScaledDecode)->Apply(photoSizes);
BENCHMARK(BM_FullDecode)->Apply(photoSizes);
} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--memory-case") == 0) {
        QCoreApplication app(argc, argv);
        return memoryChild(argv[2], argv[3]);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
