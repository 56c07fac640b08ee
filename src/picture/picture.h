// Loading a picture for the board: from a file or from what a paste hands
// over, by content, at a reduced size; and the unsmoothed stretch.
#pragma once

#include "common/errors.h"
#include "picture/pictureformat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <variant>

// Where a picture comes from: the path of a file, or what a paste hands over
// without a file, still encoded (the bytes of a PNG, JPEG, GIF or BMP) or
// already decoded (an image).
using PictureSource = std::variant<QString, QByteArray, QImage>;

// A picture that could not be loaded, with what went wrong in words for the
// player: the file's name (or "pasted picture") and one sentence per kind.
class PictureError : public DecodeError {
public:
    enum class Kind { NotFound, Unreadable, Empty, NotAPicture, Damaged, TooLarge };
    PictureError(Kind kind, const QString &message);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The picture of `source`, decoded with the decoder its content names (a PNG
// named ".jpg" loads as the PNG it is). Pictures larger than `needed` in a
// dimension are decoded at a reduced size, no smaller than `needed`, which
// keeps huge photos within the decoder's memory limit; an already decoded
// image is reduced the same way. The EXIF orientation is applied. Returns an
// opaque RGB32 image; throws PictureError. Touches no widget and no shared
// state, so it may run on any thread.
QImage decodePicture(const PictureSource &source, QSize needed);

// A small picture of the file for a preview: the whole picture fitted into
// `box` with its proportions kept, never enlarged, decoded at that reduced
// size wherever the decoder can. Throws PictureError.
QImage decodePicturePreview(const QString &path, QSize box);

// Replaces bitmap by its content stretched to width x height without
// smoothing, as an RGB32 image.
void stretchBitmap(QImage &bitmap, int width, int height);
