// What a drop or a paste hands over as a picture: a file, or a picture
// without one.
#pragma once

#include "picture/picture.h"

#include <QString>

#include <optional>

class QMimeData;

// The picture file a drop brings: the first of its URLs, when that is a local
// plain file whose first bytes are a supported picture's. Anything else (no
// URL, a web address, a folder, a text, a file of another kind) is no
// picture, so the window refuses the drop before it happens. Reads at most a
// few bytes of the file. The path is the system's bytes, whatever their
// encoding.
std::optional<PictureFile> droppedPictureFile(const QMimeData *data);

// The picture a paste brings, in this order: a copied file (the first local
// file URL, loaded as Load Picture... loads it, errors included), the bytes
// of a PNG, JPEG, GIF or BMP offered under its MIME type (decoded at the
// board's size like a file), or an image the clipboard decodes itself.
// Nothing when it holds none of these.
std::optional<PictureSource> pastedPicture(const QMimeData *data);
