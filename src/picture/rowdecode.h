// Decoding a PNG, GIF or bitmap straight to a reduced size, row by row, for
// pictures far larger than the board: the picture is never held at full size.
#pragma once

#include "picture/pictureformat.h"

#include <QImage>
#include <QSize>

class QIODevice;

// Whether decodeInRows() reads pictures of this format: PNG, GIF and
// bitmaps (run-length coded ones too).
bool decodesInRows(PictureFormat format);

// The picture of `format` on the random-access `device`, whose image the
// structural checks found to be `stored` (a GIF's canvas), brought down to
// `reduced` as its rows arrive: each pixel of the result is the average of
// the block of the picture's pixels it covers, transparent parts white. Holds
// one row of the picture and one of sums (an interlaced picture, whose rows
// come in passes: sums for the whole result). An opaque RGB32 image of
// exactly `reduced`; null when the data is damaged or a read fails (which
// is how a decode is stopped). No EXIF orientation: these formats carry
// none that the game reads.
QImage decodeInRows(QIODevice &device, PictureFormat format, QSize stored, QSize reduced);
