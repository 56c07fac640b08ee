// The board's picture stretched over the board without smoothing, as it is
// drawn while the window is being resized, faster than QPainter does it.
//
// Qt's raster engine stretches an image one pixel at a time, working out
// the source column of every pixel again on every row. Here the columns
// are worked out once per stretch, a row the growing picture repeats is
// copied from the one above, and with AVX2 eight pixels at a time come
// from one or two plain loads. The pixels are the ones QPainter::drawImage
// draws: the same mapping, the same rounding, written to the same backing
// store.
#pragma once

class QImage;
class QPainter;
class QRect;
class QRectF;

// painter.drawImage(target, picture, source) without smoothing. Written
// straight into the painter's pixels where they are a 32-bit image, the
// picture opaque (Format_RGB32), nothing blended, the painter translated
// and scaled only, on whole device pixels but for its own transform, and
// clipped to one rectangle: true. Otherwise left to drawImage: false.
bool drawStretched(QPainter &painter, const QRectF &target, const QImage &picture, const QRectF &source);

enum class StretchCode {
    Fastest, // AVX2 where the CPU has it
    Plain, // one pixel at a time
};

// The stretch itself: `source` (picture pixels) of `picture` over `target`
// (pixels of `device`), only the pixels within `clip` written. `device`
// is RGB32 or ARGB32_Premultiplied, `picture` RGB32. Writes into the
// pixels `device` shares with its copies, as a paint engine on it does.
void stretchNearest(QImage &device, const QRectF &target, const QImage &picture, const QRectF &source,
    const QRect &clip, StretchCode code = StretchCode::Fastest);

// Whether StretchCode::Fastest runs the AVX2 code on this CPU.
bool hasFastStretch();
