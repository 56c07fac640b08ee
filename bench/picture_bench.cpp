// Choosing a large picture until it can be shown: the game's decodePicture
// against a bare scaled decode of the same file (the floor: Qt's reader told
// the size wanted, its allocation limit raised so that it can decode at
// all) and, for the JPEGs, a full-size decode. Each format (JPEG, PNG, GIF,
// bitmap) at 24 and 100 megapixels, written at bench time from one
// photo-like picture.
//
// Time is measured in this process. Memory is the peak resident size above
// the idle process, measured in a fresh child process per case (this binary
// run with --memory-case), so that one case's freed heap never hides the
// next one's peak. Counter peak_MB is in 10^6 bytes.
#include "photo.h"
#include "picture/picture.h"
#include "picturewriters.h"
#include "procmem.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {
const QSize Board(600, 600);

// Large enough for any full decode of the test pictures: 100 megapixels
// need 400 MB as RGB32, above Qt's default of 128 MB.
constexpr int RaisedAllocationLimitMB = 1024;

enum class Case { Picture, Scaled, Full };
enum Format { Jpeg, Png, Gif, Bmp };

const char *formatName(int format)
{
    switch (format) {
    case Jpeg: return "jpeg";
    case Png: return "png";
    case Gif: return "gif";
    case Bmp: return "bmp";
    }
    return "";
}

// The 6-7-6 levels palette the GIFs are written with, and a pixel's index.
std::vector<QRgb> gifPalette()
{
    std::vector<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 42, b * 51));
    palette.resize(256, qRgb(0, 0, 0));
    return palette;
}

unsigned char gifIndex(QRgb p)
{
    return static_cast<unsigned char>(((qRed(p) + 25) / 51 * 7 + (qGreen(p) + 21) / 42) * 6 + (qBlue(p) + 25) / 51);
}

// The picture of `size` in `format`, written once per run into a folder
// that lives as long as the process.
QString pictureFile(int format, QSize size)
{
    if (format == Jpeg)
        return PhotoFile(size.width(), size.height());
    static QTemporaryDir dir;
    static QHash<QString, QString> written;
    const QString key
        = QStringLiteral("%1-%2x%3").arg(QLatin1String(formatName(format))).arg(size.width()).arg(size.height());
    if (const auto it = written.constFind(key); it != written.constEnd())
        return *it;
    const QImage photo = MakePhotoLikeImage(size.width(), size.height());
    const auto rowOf
        = [&](int y, QRgb *row) { std::memcpy(row, photo.constScanLine(y), std::size_t(size.width()) * sizeof(QRgb)); };
    const QString path = dir.filePath(key);
    bool ok = false;
    switch (format) {
    case Png: ok = writePngInRows(path, size, false, false, rowOf); break;
    case Bmp: ok = writeBmpInRows(path, size, 24, false, rowOf); break;
    case Gif:
        ok = writeGifInRows(
            path, size, QRect(QPoint(0, 0), size), gifPalette(), false, -1, 0, [&](int y, unsigned char *row) {
                const auto *line = reinterpret_cast<const QRgb *>(photo.constScanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    row[x] = gifIndex(line[x]);
            });
        break;
    default: break;
    }
    if (!ok)
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    written.insert(key, path);
    return path;
}

QImage decode(Case c, int format, const QString &file)
{
    switch (c) {
    case Case::Picture: return decodePicture(file, Board);
    case Case::Scaled:
    case Case::Full: {
        const int before = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(RaisedAllocationLimitMB);
        QImageReader reader(file, formatName(format));
        if (c == Case::Scaled)
            reader.setScaledSize(Board);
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
int memoryChild(const char *name, int format, const char *file)
{
    Case c = Case::Picture;
    if (std::strcmp(name, "scaled") == 0)
        c = Case::Scaled;
    else if (std::strcmp(name, "full") == 0)
        c = Case::Full;
    const long idle = StatusKiB("VmRSS");
    const bool reset = ResetPeakRss();
    const long peakBefore = StatusKiB("VmHWM");
    const QImage img = decode(c, format, QString::fromLocal8Bit(file));
    const long peak = StatusKiB("VmHWM");
    if (img.isNull() || !reset || peakBefore > idle + 64) {
        std::fprintf(stderr, "memory case %s failed (decoded: %d, peak reset: %d)\n", name, !img.isNull(), reset);
        return 1;
    }
    std::printf("%ld\n", peak - idle);
    return 0;
}

// Median over three fresh processes, cached per case and file.
double peakAboveIdleMB(Case c, int format, const QString &file)
{
    static QHash<QString, double> cache;
    const QString key = QString::fromLatin1(caseName(c)) + QLatin1Char('|') + file;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    std::vector<double> runs;
    for (int k = 0; k < 3; ++k) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--memory-case"), QString::fromLatin1(caseName(c)), QString::number(format), file});
        if (!child.waitForFinished(300000) || child.exitCode() != 0)
            return -1;
        runs.push_back(child.readAllStandardOutput().trimmed().toDouble() * 1024 / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    cache.insert(key, runs[1]);
    return runs[1];
}

void runCase(benchmark::State &state, Case c)
{
    const int format = int(state.range(0));
    const QSize size(int(state.range(1)), int(state.range(2)));
    const QString file = pictureFile(format, size);
    // The photo the files were written from is gone: its pages with it.
    malloc_trim(0);
    QSize shown;
    for (auto _ : state) {
        QImage img = decode(c, format, file);
        if (img.isNull()) {
            state.SkipWithError("decode failed");
            return;
        }
        shown = img.size();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["peak_MB"] = peakAboveIdleMB(c, format, file);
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
    const QString file = pictureFile(int(state.range(0)), QSize(int(state.range(1)), int(state.range(2))));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const bool plainLoads = !QImage(file).isNull();
    qInstallMessageHandler(previous);
    state.counters["plain_load_ok"] = plainLoads ? 1 : 0;
}

// Format, then size: a 24-megapixel camera's 6000 x 4000 and 100 megapixels
// (12000 x 8333); the JPEG also at 48 megapixels, a phone's largest.
void pictureSizes(benchmark::internal::Benchmark *b)
{
    for (int format : {Jpeg, Png, Gif, Bmp}) {
        b->Args({format, 6000, 4000});
        if (format == Jpeg)
            b->Args({format, 8000, 6000});
        b->Args({format, 12000, 8333});
    }
    b->ArgNames({"format", "w", "h"})->Unit(benchmark::kMillisecond);
}

void jpegSizes(benchmark::internal::Benchmark *b)
{
    b->Args({Jpeg, 6000, 4000})
        ->Args({Jpeg, 8000, 6000})
        ->ArgNames({"format", "w", "h"})
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DecodePicture)->Apply(pictureSizes);
BENCHMARK(BM_BareScaledDecode)->Apply(pictureSizes);
BENCHMARK(BM_FullDecode)->Apply(jpegSizes);
} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--memory-case") == 0) {
        QCoreApplication app(argc, argv);
        return memoryChild(argv[2], std::atoi(argv[3]), argv[4]);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
