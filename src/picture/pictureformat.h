// Which picture format a file's bytes hold, and whether they run to its end.
#pragma once

#include <QByteArrayView>
#include <QSize>

class QIODevice;

enum class PictureFormat { None, Bmp, Jpeg, Gif, Png };

// The most leading bytes sniffPictureFormat() looks at.
inline constexpr qsizetype PictureSignatureSize = 18;

// The supported format the first bytes announce: the PNG signature, a JPEG
// start-of-image marker, "GIF87a"/"GIF89a", or a bitmap's "BM" followed by
// the size of one of the bitmap headers; None for anything else, and for
// fewer bytes than a signature needs. The name a file
// carries plays no part: downloads often name a PNG ".jpg".
PictureFormat sniffPictureFormat(QByteArrayView head);

// True when the data of a picture in `format` on the random-access `device`
// visibly ends before the picture does: a JPEG without its end marker after
// the image data, a bitmap shorter than its pixel rows, a GIF stopping inside
// a block. The decoders would show such a file with a grey or black
// remainder instead of failing. PNG is not looked at: its decoder fails on
// missing data by itself. Data that does not follow the format's structure
// at all counts as not cut off; the decoder judges it. Reads only what it
// needs (a large photo's headers and its last few kilobytes), never the
// whole file at once, and leaves the device's position anywhere.
bool isPictureCutOff(QIODevice &device, PictureFormat format);

// Decoders are told to allocate no more than this for one image.
inline constexpr int PictureAllocationLimitMiB = 128;

// The most pixels a PNG, GIF or bitmap is decoded whole for, by Qt's
// readers, when the board wants all of it (4096 x 4096; 64 MiB at four
// bytes each); larger ones are read a row at a time.
inline constexpr qint64 MaxFullSizePixels = qint64(4096) * 4096;

// The most pixels of a PNG, a GIF's canvas or a bitmap read a row at a time
// (decodeInRows()): 100 megapixels, a large camera's picture. Reading and
// reducing that many takes a few seconds here; the decode's time limit
// still bounds any file.
inline constexpr qint64 MaxRowDecodedPixels = qint64(100) * 1000 * 1000;
// And the longest side of those: a row is held whole (with its sums, some
// megabytes at most), and a picture of 100 million pixels by one is no
// picture anyone takes, but one that would take gigabytes.
inline constexpr qint64 MaxRowDecodedSide = 65535;

// A JPEG decodes at an eighth of each side where a smaller picture is
// wanted, so far larger photos load (16384 x 16384); but every block is
// still read, which bounds them too, and a JPEG in several scans that the
// progressive decoder does not read (CMYK ones, say) has Qt's decoder hold
// all of its coefficients (two bytes a pixel and component) while it
// decodes.
inline constexpr qint64 MaxJpegPixels = qint64(16384) * 16384;
inline constexpr qint64 MaxJpegCoefficientBytes = qint64(160) << 20;
// A progressive JPEG is decoded keeping, of each block, what the reduced
// size needs (ten bytes at an eighth of each side): this much at the most,
// so that a 100-megapixel photo with full colour still loads.
inline constexpr qint64 MaxProgressiveJpegStoreBytes = qint64(46) << 20;

// A JPEG is decoded scan after scan, each a pass over all the blocks of its
// components whatever data it holds: a progressive photo has about ten. The
// most scans, and block passes in all (the largest pictures let through
// need under ten million), a JPEG may take; and the most fill bytes (0xFF
// padding before a marker) in a file, where encoders write none.
inline constexpr qint64 MaxJpegScans = 500;
inline constexpr qint64 MaxJpegBlockVisits = qint64(48) << 20;
inline constexpr qint64 MaxJpegFillBytes = 64 * 1024;

// The most PNG chunks a picture may have, and before its image data: a
// photo has a handful before and some thousands of image data chunks.
inline constexpr qint64 MaxPngChunks = 1 << 20;
inline constexpr qint64 MaxPngChunksBeforeImage = 4096;

// What a picture's own structure says before any decoder sees it.
struct PictureLayout {
    // TooSlow: sound in itself, but built to take the decoder far longer
    // than any picture of its size (tens of thousands of scans or chunks).
    enum class Verdict { Sound, Damaged, TooLarge, TooSlow };
    Verdict verdict = Verdict::Damaged;
    // The image the decoder makes at full size: a GIF's canvas as the
    // decoder sizes it for the first frame, the others' declared size.
    QSize size;
    // A progressive Huffman-coded JPEG, and the memory a decoder holding
    // every coefficient of it would need: for such a file a verdict of
    // Sound leaves it to the caller to judge that against
    // MaxJpegCoefficientBytes, since decodeProgressiveJpeg() needs far less.
    bool progressiveJpeg = false;
    qint64 jpegCoefficientBytes = 0;
};

// Reads the structure of a picture in `format` on the random-access
// `device` and judges it before a decoder trusts any of it: every PNG chunk
// must fit in the data, IHDR first, every type four letters, not too many;
// a JPEG's scans are counted and its coefficient memory reckoned whenever
// the decoder holds them (progressive, or a first scan without every
// component), and a sequential scan must hold data for its blocks; a GIF's
// first frame must fall on its canvas; the size must be sane and within the
// limits above. Streams (a PNG's chunk headers, a JPEG's segments and scan
// data a block at a time), never holds the whole file, and leaves the
// device's position anywhere.
PictureLayout inspectPicture(QIODevice &device, PictureFormat format);
