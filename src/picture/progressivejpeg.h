// Progressive JPEGs decoded straight to a reduced size, keeping of every
// block only the coefficients that size needs: a general decoder holds all
// 64 of every block until the last scan (hundreds of megabytes for a large
// photo), this one a tenth of that or less.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>

class QIODevice;

struct ProgressiveJpegResult {
    // NotHandled: no progressive Huffman JPEG this decoder reads (CMYK, more
    // than eight bits, arithmetic coding): another decoder must judge it.
    // TooLarge: even an eighth of each side would not fit `storeBudget`.
    enum class Outcome { Decoded, NotHandled, TooLarge, Damaged };
    Outcome outcome = Outcome::Damaged;
    // The scale decoded at: 1 / denominator of each side.
    int denominator = 0;
    // An opaque RGB32 image of exactly the size asked for, before any EXIF
    // orientation.
    QImage image;
};

// The most bytes decodeProgressiveJpeg() keeps per 8x8 block and component
// when decoding at 1 / `denominator` of each side (1, 2, 4 or 8): the
// coefficients of a block of side 8 / denominator, and which of all 64 are
// nonzero (what later refinement scans build on).
qint64 progressiveJpegBlockBytes(int denominator);

// Decodes the progressive JPEG on the random-access `device` (whose frame
// the structural checks found to be `stored`) and brings it to `reduced`.
// The scale is the smallest of 1, 1/2, 1/4 and 1/8 at which the picture is
// still at least `reduced`, made smaller while its coefficients would take
// more than `storeBudget` bytes; a picture decoded smaller than `reduced`
// is stretched to it. Every read is checked: damaged or cut-off data, or a
// read that fails (how a decode is stopped), gives Damaged, never more work
// than the file's scans announce; so does `stop` saying true, which is
// asked between rows of blocks.
ProgressiveJpegResult decodeProgressiveJpeg(
    QIODevice &device, QSize stored, QSize reduced, qint64 storeBudget, const std::function<bool()> &stop = {});
