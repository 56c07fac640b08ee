// Picture decoding by file-name key and the unsmoothed stretch.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

enum class PictureFormat { None, Bmp, Jpeg, Gif, Png };

// The last four characters of the name, lower-cased, without a leading dot:
// "x.PNG" -> "png", "x.jpeg" -> "jpeg", "xjpeg" -> "jpeg".
QString pictureFormatKey(const QString &fileName);
PictureFormat pictureFormatFromKey(const QString &key);

// Decodes the file with the decoder its key names, never guessing from the
// content. Pictures larger than `needed` in a dimension are decoded at a
// reduced size (no smaller than `needed`), which keeps huge photos within the
// decoder's memory limit. The EXIF orientation is applied. Returns an opaque
// RGB32 image; throws DecodeError with the decoder's message on failure.
QImage decodePicture(const QString &fileName, PictureFormat format, QSize needed);

// Replaces bitmap by its content stretched to width x height without
// smoothing, as an RGB32 image.
void stretchBitmap(QImage &bitmap, int width, int height);
