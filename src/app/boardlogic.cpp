// Board rules.
#include "boardlogic.h"

#include <cmath>
#include <cstring>
#include <numbers>

int parseBoardCount(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    // Text too large for qlonglong also fails to parse and gives 2, while a readable 50 is cut to
    // 10.
    if (!ok)
        return 2;
    if (n < 2)
        return 2;
    if (n > MaxBoardCount)
        return MaxBoardCount;
    return int(n);
}

CellPos drawCell(int i, int j, int C, int R, const PlacementMarks &marks, const std::function<int(int)> &random)
{
    for (int draws = 1; draws <= StopDrawingAfter; ++draws) {
        const int c = 1 + random(C);
        const int r = 1 + random(R);
        if (marks.taken[c][r])
            continue;
        // Home is refused up to draw 99999 and accepted from draw 100000, which ends the search
        // when home is the only free cell left. Draws that hit taken cells count too.
        if (c != i || r != j || draws > AnyFreeCellAfter)
            return {c, r};
    }
    // Only a generator that keeps missing gets here; take the first free cell
    // rather than doubling up a tile.
    for (int c = 1; c <= C; ++c)
        for (int r = 1; r <= R; ++r)
            if (!marks.taken[c][r])
                return {c, r};
    // Reached only when every cell is taken; the result is then a taken cell.
    return {i, j};
}

void copyTileBlock(const QImage &src, QPoint origin, QImage &dst)
{
    const int rowBytes = dst.width() * 4;
    for (int y = 0; y < dst.height(); ++y) {
        // Four bytes per RGB32 pixel. Each row is looked up by scan line because the two images
        // can differ in bytes per line.
        const uchar *from = src.constScanLine(origin.y() + y) + origin.x() * 4;
        std::memcpy(dst.scanLine(y), from, size_t(rowBytes));
    }
}

double pointDistance(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

// Works out an angle of at most pi/4 from the absolute lengths, then places it by the signs. The
// shorter side is divided by the longer, so the divisor is never 0; equal sides, (0, 0) included,
// return earlier. For (-1, 2), t = atan(1/2), about 0.46, and the result is pi/2 + t, about 2.03.
double directionAngle(double dx, double dy)
{
    using std::numbers::pi;
    const double a = std::fabs(dx);
    const double b = std::fabs(dy);
    const bool right = dx >= 0;
    const bool down = dy >= 0;
    if (a == b) {
        if (right && down)
            return pi / 4;
        if (!right && down)
            return 3 * pi / 4;
        if (!right)
            return 5 * pi / 4;
        return 7 * pi / 4;
    }
    if (b < a) {
        const double t = std::atan(b / a);
        if (right && down)
            return t;
        if (!right && down)
            return pi - t;
        if (!right)
            return pi + t;
        return 2 * pi - t;
    }
    const double t = std::atan(a / b);
    if (right && down)
        return pi / 2 - t;
    if (!right && down)
        return pi / 2 + t;
    if (!right)
        return 3 * pi / 2 - t;
    return 3 * pi / 2 + t;
}

int roundHalfEven(double v)
{
    // So 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v)); // the default rounding mode is to nearest, ties to even
}

// A sign of 1 moves along the angle and -1 against it, so two tiles can share one angle. The
// position stays fractional between ticks, so rounding errors from rounded() don't add up.
void GlideMotion::advance(double angle, double step, int sign)
{
    x += sign * std::cos(angle) * step;
    y += sign * std::sin(angle) * step;
}

QString formatMovesText(int moveCount)
{
    return QStringLiteral("Moves: %1").arg(moveCount);
}

QString formatTimeText(int secondCount)
{
    return QStringLiteral("(%1 sec)").arg(secondCount);
}

QString statusText(const QString &movesText, const QString &timeText)
{
    // For 3 moves and 12 seconds this reads "Moves: 3 (12 sec)".
    return movesText + QLatin1Char(' ') + timeText;
}
