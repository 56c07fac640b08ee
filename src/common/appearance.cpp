// Application icon and colour contrast.
#include "common/appearance.h"

#include <QColor>
#include <QIcon>

#include <algorithm>
#include <cmath>

// Sizes above the limit are skipped, so a limit of 40 leaves 16 to 32, and one below 16 gives a
// null icon.
QIcon applicationIcon(int largestSize)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        if (size <= largestSize)
            icon.addFile(QStringLiteral(":/icons/appicon-%1.png").arg(size), QSize(size, size));
    return icon;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Undoes the sRGB gamma so channels can be summed as light: 0.5 becomes about 0.214.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ordering by luminance makes the arguments interchangeable, and the added 0.05 keeps black
    // from dividing by zero: 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
