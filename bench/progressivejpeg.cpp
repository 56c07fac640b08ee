// Progressive photos of 24 and 100 megapixels loaded for the largest board
// (2048 x 2048): peak memory above the start of each decode and its time,
// medians of several runs, for the game's decode, for Qt's JPEG reader
// asked for the same size (what the game used before; it refuses nothing
// itself), and for libjpeg's bare decode of the same file at the scale the
// game's decode chose, the floor, measured in the same run.
//
//   progressivejpeg [--runs N] [--photos N]
//
// --photos N takes only the first N photos (24 MP 4:2:0, 100 MP 4:2:0,
// 100 MP 4:4:4).
// The photos are written a row at a time with libjpeg's progression of
// scans (quality 90) to a temporary folder first.
#include "picture/progressivejpeg.h"
#include "common/errors.h"
#include "jpegfiles.h"
#include "picture/picture.h"
#include "picture/pictureformat.h"
#include "procmem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {
// A photo-like picture: gradients, bands with hard edges, a fine texture.
void photoRow(int y, unsigned char *row, QSize size)
{
    const int longer = std::max(size.width(), size.height());
    for (int x = 0; x < size.width(); ++x) {
        const int band = ((x / 37 + y / 23) % 5) * 20;
        const int texture = ((x * 7 + y * 13) % 11) * 3;
        row[3 * x] = static_cast<unsigned char>(std::clamp(x * 200 / longer + texture, 0, 255));
        row[3 * x + 1] = static_cast<unsigned char>(std::clamp(y * 200 / longer + band / 2, 0, 255));
        row[3 * x + 2] = static_cast<unsigned char>(std::clamp(255 - (x + y) * 100 / longer - band / 2, 0, 255));
    }
}

struct Figure {
    double milliseconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// One decode: its time and the peak resident memory above where it began.
Figure measure(const std::function<bool()> &decode)
{
    malloc_trim(0);
    ResetPeakRss();
    const long before = StatusKiB("VmHWM");
    QElapsedTimer clock;
    clock.start();
    Figure figure;
    figure.ok = decode();
    figure.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    figure.peakMiB = double(StatusKiB("VmHWM") - before) / 1024.0;
    return figure;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char *what, const std::vector<Figure> &figures)
{
    std::vector<double> times;
    std::vector<double> peaks;
    for (const Figure &figure : figures) {
        if (!figure.ok) {
            std::printf("  %-34s refused or failed\n", what);
            return;
        }
        times.push_back(figure.milliseconds);
        peaks.push_back(figure.peakMiB);
    }
    std::printf("  %-34s %8.0f ms  peak %6.1f MiB above its start\n", what, median(times), median(peaks));
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    int photoCount = 3;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0 && k + 1 < argc)
            runs = std::max(1, std::atoi(argv[++k]));
        else if (std::strcmp(argv[k], "--photos") == 0 && k + 1 < argc)
            photoCount = std::clamp(std::atoi(argv[++k]), 1, 3);
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QSize board(2048, 2048);
    struct Photo {
        const char *name;
        QSize size;
        int lumaAcross;
        int lumaDown;
    };
    const Photo photos[] = {
        {"24 MP 4:2:0", QSize(6000, 4000), 2, 2},
        {"100 MP 4:2:0", QSize(12500, 8000), 2, 2},
        {"100 MP 4:4:4", QSize(12500, 8000), 1, 1},
    };
    std::printf("progressive JPEGs for a %dx%d board, medians of %d runs\n", board.width(), board.height(), runs);
    for (int p = 0; p < photoCount; ++p) {
        const Photo &photo = photos[p];
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        JpegOptions options;
        options.lumaAcross = photo.lumaAcross;
        options.lumaDown = photo.lumaDown;
        if (!writeJpegInRows(
                path, photo.size, options, [&](int y, unsigned char *row) { photoRow(y, row, photo.size); }))
            return 1;
        const QSize reduced = photo.size.boundedTo(board);
        // The scale the game's decode takes for it.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const ProgressiveJpegResult probe
            = decodeProgressiveJpeg(file, photo.size, reduced, MaxProgressiveJpegStoreBytes);
        file.close();
        const int denominator = probe.denominator;
        std::printf("%s (%dx%d, %.1f MB), decoded at 1/%d\n", photo.name, photo.size.width(), photo.size.height(),
            double(QFileInfo(path).size()) / 1e6, denominator);

        std::vector<Figure> game, qtReader, bare;
        for (int run = 0; run < runs; ++run) {
            game.push_back(measure([&] {
                try {
                    return decodePicture(path, board).size() == reduced;
                } catch (const DecodeError &) {
                    return false;
                }
            }));
            qtReader.push_back(measure([&] {
                QImageReader reader(path);
                reader.setAllocationLimit(0);
                reader.setScaledSize(reduced);
                return !reader.read().isNull();
            }));
            bare.push_back(measure([&] { return !libjpegDecodeFile(path, std::max(1, denominator)).isNull(); }));
        }
        report("game's decode", game);
        report("Qt's reader, scaled (before)", qtReader);
        report("libjpeg bare, same scale (floor)", bare);
    }
    return 0;
}
