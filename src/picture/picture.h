// Loading a picture for the board: from a file or from what a paste hands
// over, by content, at a reduced size; and the unsmoothed stretch.
#pragma once

#include "common/errors.h"
#include "picture/pictureformat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <variant>

class QFile;

// A file by its path as the system spells it: bytes that need not be UTF-8
// (a name written under another encoding), which a QString path could not
// carry. Drops and pastes name their files this way.
struct PictureFile {
    QByteArray nativePath;
};

// Where a picture comes from: the path of a file (as text, or as the
// system's bytes), or what a paste hands over without a file, still encoded
// (the bytes of a PNG, JPEG, GIF or BMP) or already decoded (an image).
using PictureSource = std::variant<QString, QByteArray, QImage, PictureFile>;

// How long a decode may take at most, whatever the file, and a way to end
// it early: reads of the picture's data fail once the time is up or
// `cancelled` says so, and the decoder stops at its next read.
struct DecodeBounds {
    int timeLimitMs = 10000;
    // Polled from the decoding thread; empty: never cancelled.
    std::function<bool()> cancelled;
};

// The most a preview may take: it is only a glance.
inline constexpr int PreviewTimeLimitMs = 3000;

// A picture that could not be loaded, with what went wrong in words for the
// player: the file's name (or "pasted picture") and one sentence per kind.
class PictureError : public DecodeError {
public:
    enum class Kind { NotFound, Unreadable, Empty, NotAPicture, Damaged, TooLarge, TooSlow };
    PictureError(Kind kind, const QString &message);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// A decode ended because its DecodeBounds::cancelled said so: nobody waits
// for its outcome. Made without translated texts, so that it is safe to
// throw while the program ends.
class DecodeCancelled : public DecodeError {
public:
    DecodeCancelled();
};

// The picture of `source`, decoded with the decoder its content names (a PNG
// named ".jpg" loads as the PNG it is). Pictures larger than `needed` in a
// dimension are decoded at a reduced size, no smaller than `needed`, which
// keeps huge photos within the decoder's memory limit; an already decoded
// image is reduced the same way. The EXIF orientation is applied. Returns an
// opaque RGB32 image; throws PictureError (TooSlow once `bounds` ran out: a
// picture cut short is never handed back), or DecodeCancelled. Touches no
// widget and no shared state, so it may run on any thread.
QImage decodePicture(const PictureSource &source, QSize needed, const DecodeBounds &bounds = DecodeBounds());

// A picture reduced this way is never longer than this many times the
// board's side: a panorama's square part comes out smaller than the board
// then, rather than the whole taking hundreds of megabytes.
inline constexpr int KeptShapeLongSideLimit = 4;

// As decodePicture(), but keeping the picture's shape, for a square part to
// be cut from it: a picture larger than `needed` is reduced until its
// shorter side is `needed`'s larger one (a square part of it then fills the
// board), or its longer side KeptShapeLongSideLimit times that, whichever
// is reached first.
QImage decodePictureKeepingShape(
    const PictureSource &source, QSize needed, const DecodeBounds &bounds = DecodeBounds());

// A small picture of the file for a preview: the whole picture fitted into
// `box` with its proportions kept, never enlarged, decoded at that reduced
// size wherever the decoder can, within the preview's time. Throws as
// decodePicture().
QImage decodePicturePreview(const QString &path, QSize box, const DecodeBounds &bounds = {PreviewTimeLimitMs, {}});

// Opens the file at `nativePath` for reading when it is a plain file,
// without waiting on it (a pipe or a device could never answer). False,
// with `error` set to NotFound or Unreadable, when it is not.
bool openPlainFile(const QByteArray &nativePath, QFile &file, PictureError::Kind *error = nullptr);

// Replaces bitmap by its content stretched to width x height without
// smoothing, as an RGB32 image.
void stretchBitmap(QImage &bitmap, int width, int height);
