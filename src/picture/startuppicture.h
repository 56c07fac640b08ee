// The picture shown at start when there is no game to resume: the first of
// its places that holds one that loads.
#pragma once

#include "picture/picture.h"

#include <QImage>
#include <QSize>
#include <QStringList>

struct StartupPicture {
    QImage picture; // null when no place held a picture that loads
    QStringList problems; // why each picture passed over could not be used
};

// Decodes the first of `paths` (the most wanted first) that holds a picture
// that loads, reduced for `needed` as decodePicture() does. A path with
// nothing there is passed over without a word; one that can't be used (a
// folder, an empty, damaged or foreign file) is passed over with its
// PictureError message in `problems`. Only ever reads: whatever the player
// put there stays as it is, neither renamed nor removed. Touches no widget,
// so it may run on any thread. Each decode is held to `bounds`; a cancel
// throws DecodeCancelled.
StartupPicture readStartupPicture(const QStringList &paths, QSize needed, const DecodeBounds &bounds = DecodeBounds());
