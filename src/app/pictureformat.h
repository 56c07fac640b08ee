// Which picture format a file's bytes hold, and whether they run to its end.
#pragma once

#include <QByteArrayView>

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
