// Glide arithmetic.
#include "game/glidemath.h"

#include <cmath>
#include <numbers>

// Supplies the numbers a glide needs, from plain arithmetic in which no function calls another or
// keeps state.
double pointDistance(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double directionAngle(double dx, double dy)
{
    using std::numbers::pi;
    const double a = std::fabs(dx);
    const double b = std::fabs(dy);
    const bool right = dx >= 0;
    const bool down = dy >= 0;
    // Equal sizes, (0, 0) among them, return here, so below the smaller size is always divided by
    // a larger, nonzero one. For (0, -5), a is 0 and b is 5, giving 3*pi/2 + 0, straight up.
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

double glideFraction(long long elapsedMs, int durationMs)
{
    // Tested first, so a duration of zero counts as arrived even at elapsed 0 and never reaches
    // the division.
    if (durationMs <= 0 || elapsedMs >= durationMs)
        return 1;
    if (elapsedMs <= 0)
        return 0;
    return double(elapsedMs) / durationMs;
}

int roundHalfEven(double v)
{
    // So 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v)); // the default rounding mode is to nearest, ties to even
}
