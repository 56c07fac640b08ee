// Which parts of a picture look the same: pixel for pixel equal.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// One number per rect of `parts`: rects whose pixels in `picture` are equal
// share it, and any others differ. Rects of different sizes never look
// alike; a rect is cut to the picture first. Numbers count from 0 in the
// order of first appearance.
std::vector<int> partLooks(const QImage &picture, const std::vector<QRect> &parts);
