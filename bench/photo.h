// Photo-like test pictures for the benchmarks, written at bench time.
#pragma once

#include <QImage>
#include <QString>

// A picture that compresses like a photo: smooth gradients, soft shapes with
// edges, fine texture and a little sensor noise. Deterministic for a seed.
QImage MakePhotoLikeImage(int width, int height, unsigned seed = 1);

// Writes MakePhotoLikeImage(width, height) as a JPEG of the given quality
// into a folder that lives as long as the process, once per size and
// quality, and returns its path.
QString PhotoFile(int width, int height, int quality = 90);
