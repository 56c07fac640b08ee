// The nearest-pixel stretch of the board's picture, a row at a time.
#include "board/fastscale.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QtMath>

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TILVARO_STRETCH_AVX2 1
#include <immintrin.h>
#endif

namespace {
// Where a stretch reads from and writes to, in the raster engine's own
// terms: 16.16 fixed point source coordinates, stepped once per device
// pixel. Worked out as the engine does, down to its rounding, so that
// both draw the same pixels.
struct StretchLayout {
    QRect written; // device pixels
    quint32 firstColumn = 0;
    quint32 firstRow = 0;
    int columnStep = 0;
    int rowStep = 0;
};

bool layoutStretch(const QRectF &target, const QRectF &source, const QRect &clip, int sourceWidth, int sourceHeight,
    StretchLayout &layout)
{
    const qreal xScale = source.width() / target.width();
    const qreal yScale = source.height() / target.height();
    layout.columnStep = int(0x10000 * xScale);
    layout.rowStep = int(0x10000 * yScale);
    QRect written = target.normalized().toRect() & clip;
    if (written.isEmpty())
        return false;
    layout.firstColumn = quint32(source.left() * 65536)
        + quint32(qCeil((written.left() + qreal(0.5) - target.left()) * xScale * 65536) - 1);
    layout.firstRow = quint32(source.top() * 65536)
        + quint32(qCeil((written.top() + qreal(0.5) - target.top()) * yScale * 65536) - 1);
    // Rounding may reach one pixel past the picture's last row or column:
    // that pixel is left out.
    const int lastRow = int((layout.firstRow + quint32(layout.rowStep) * quint32(written.height() - 1)) >> 16);
    if (lastRow < 0 || lastRow >= sourceHeight)
        written.setHeight(written.height() - 1);
    const int lastColumn = int((layout.firstColumn + quint32(layout.columnStep) * quint32(written.width() - 1)) >> 16);
    if (lastColumn < 0 || lastColumn >= sourceWidth)
        written.setWidth(written.width() - 1);
    layout.written = written;
    return !written.isEmpty();
}

void stretchRowPlain(quint32 *to, const quint32 *from, const quint32 *columns, int count)
{
    for (int x = 0; x < count; ++x)
        to[x] = from[columns[x]];
}

#ifdef TILVARO_STRETCH_AVX2
// Eight pixels at a time: their source columns lie within sixteen pixels
// of the first one's while the picture shrinks by at most half, so they
// come from two plain loads and a permute each, no gather.
__attribute__((target("avx2"))) void stretchRowAvx2(
    quint32 *to, const quint32 *from, const quint32 *columns, int wideCount, int count)
{
    int x = 0;
    for (; x < wideCount; x += 8) {
        const int first = int(columns[x]);
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columns + x));
        const __m256i offset = _mm256_sub_epi32(at, _mm256_set1_epi32(first));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + first));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + first + 8));
        const __m256 fromLow = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, offset));
        const __m256 fromHigh = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, offset));
        // Offsets of 8 and more come from the high half: bit 3 moved to
        // the sign bit, which the blend reads.
        const __m256 useHigh = _mm256_castsi256_ps(_mm256_slli_epi32(offset, 28));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(to + x), _mm256_castps_si256(_mm256_blendv_ps(fromLow, fromHigh, useHigh)));
    }
    stretchRowPlain(to + x, from, columns + x, count - x);
}
#endif

// How many of the row's first pixels, in whole groups of eight, the AVX2
// code can take: each group's sources within sixteen pixels of its first,
// and all sixteen inside the picture's row.
int wideCountOf(const std::vector<quint32> &columns, int sourceWidth)
{
    int x = 0;
    for (; x + 8 <= int(columns.size()); x += 8) {
        if (columns[x + 7] - columns[x] > 15 || int(columns[x]) + 16 > sourceWidth)
            break;
    }
    return x;
}

bool writesAsCopy(QImage::Format format)
{
    // An opaque pixel drawn over anything is itself in these formats.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

bool isWholeNumber(qreal value)
{
    return value == std::round(value);
}
} // namespace

bool hasFastStretch()
{
#ifdef TILVARO_STRETCH_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

void stretchNearest(QImage &device, const QRectF &target, const QImage &picture, const QRectF &source,
    const QRect &clip, StretchCode code)
{
    Q_ASSERT(writesAsCopy(device.format()) && picture.format() == QImage::Format_RGB32);
    StretchLayout layout;
    const int sourceWidth = int(picture.bytesPerLine() / sizeof(quint32));
    if (!layoutStretch(target, source, clip & device.rect(), sourceWidth, picture.height(), layout))
        return;
    const QRect &written = layout.written;
    // The source column of each pixel of a row, the same for every row.
    thread_local std::vector<quint32> columns;
    columns.resize(size_t(written.width()));
    quint32 column = layout.firstColumn;
    for (quint32 &each : columns) {
        each = column >> 16;
        column += quint32(layout.columnStep);
    }
    int wideCount = 0;
#ifdef TILVARO_STRETCH_AVX2
    if (code == StretchCode::Fastest && hasFastStretch())
        wideCount = wideCountOf(columns, sourceWidth);
#else
    Q_UNUSED(code);
#endif

    // The engine's buffer as it is: no detach, its copies see what it draws.
    auto *const deviceBits = const_cast<uchar *>(device.constBits());
    const qsizetype deviceLine = device.bytesPerLine();
    const size_t rowBytes = size_t(written.width()) * sizeof(quint32);
    const quint32 *previous = nullptr;
    int previousSource = -1;
    quint32 row = layout.firstRow;
    for (int y = written.top(); y <= written.bottom(); ++y, row += quint32(layout.rowStep)) {
        auto *to = reinterpret_cast<quint32 *>(deviceBits + y * deviceLine) + written.left();
        const int sourceRow = int(row >> 16);
        if (sourceRow == previousSource) {
            std::memcpy(to, previous, rowBytes);
        } else {
            const auto *from = reinterpret_cast<const quint32 *>(picture.constScanLine(sourceRow));
#ifdef TILVARO_STRETCH_AVX2
            if (wideCount > 0)
                stretchRowAvx2(to, from, columns.data(), wideCount, written.width());
            else
#endif
                stretchRowPlain(to, from, columns.data(), written.width());
        }
        previous = to;
        previousSource = sourceRow;
    }
}

bool drawStretched(QPainter &painter, const QRectF &target, const QImage &picture, const QRectF &source)
{
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    const bool straight = device && engine->type() == QPaintEngine::Raster && device->devType() == QInternal::Image
        && writesAsCopy(static_cast<QImage *>(device)->format()) && picture.format() == QImage::Format_RGB32
        && painter.opacity() == 1
        && (painter.compositionMode() == QPainter::CompositionMode_SourceOver
            || painter.compositionMode() == QPainter::CompositionMode_Source)
        && !painter.testRenderHint(QPainter::SmoothPixmapTransform) && toDevice.type() <= QTransform::TxScale
        && toDevice.m11() > 0 && toDevice.m22() > 0 && target.width() > 0 && target.height() > 0 && !source.isEmpty()
        && QRectF(picture.rect()).contains(source);
    auto *pixels = straight ? static_cast<QImage *>(device) : nullptr;
    // What the engine clips to, in its pixels: the painter's clip, read
    // without the painter's own transform, where a widget's paint sets it
    // in whole pixels, and the paint event's.
    QRegion clip;
    bool wholePixels = false;
    if (straight) {
        painter.save();
        painter.resetTransform();
        const QTransform base = painter.deviceTransform();
        wholePixels = base.type() <= QTransform::TxScale && base.m11() == base.m22() && isWholeNumber(base.m11())
            && isWholeNumber(base.dx()) && isWholeNumber(base.dy());
        clip = painter.hasClipping() ? base.map(painter.clipRegion()) & pixels->rect() : QRegion(pixels->rect());
        painter.restore();
        if (const QRegion system = engine->systemClip(); !system.isEmpty())
            clip &= system;
    }
    if (!straight || !wholePixels || clip.rectCount() > 1) {
        painter.drawImage(target, picture, source);
        return false;
    }
    // Mapped as the engine maps it, corner by corner.
    const QRectF onDevice(toDevice.map(target.topLeft()), toDevice.map(target.bottomRight()));
    if (onDevice.width() > 0xffff || onDevice.height() > 0xffff) {
        painter.drawImage(target, picture, source);
        return false;
    }
    if (!clip.isEmpty())
        stretchNearest(*pixels, onDevice, picture, source, clip.boundingRect());
    return true;
}
