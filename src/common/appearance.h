// The application's icon and the colour-contrast measure its windows use to
// keep text readable on their own backgrounds.
#pragma once

class QColor;
class QIcon;

// The application's icon in the sizes the resources carry (16 to 256), up
// to largestSize.
QIcon applicationIcon(int largestSize = 256);

// Contrast ratio of two colours by the web accessibility guidelines' relative
// luminance, from 1 (same) to 21 (black on white); readable text needs 4.5.
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast at which text counts as readable.
inline constexpr double ReadableContrast = 4.5;
