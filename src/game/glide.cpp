// The glide of a move: where its tiles are at each moment.
#include "game/glide.h"

#include "game/glidemath.h"

#include <algorithm>

Glide Glide::of(const Board &before, const Move &move, const BoardGeometry &geometry, int durationMs)
{
    Glide glide;
    glide.before = before;
    glide.move = move;
    for (const Travel &travel : move.travels) {
        glide.starts.push_back(geometry.tileRect(travel.from).topLeft());
        glide.ends.push_back(geometry.tileRect(travel.to).topLeft());
    }
    // At least 1 ms, so that durationMs - 1 in turnedRound() never falls below 0.
    glide.durationMs = std::clamp(durationMs, 1, LongestGlideMs);
    return glide;
}

double Glide::fraction() const
{
    return glideFraction(elapsedMs, durationMs);
}

QPointF Glide::exactPosition(std::size_t index) const
{
    return QPointF(starts[index]) + QPointF(ends[index] - starts[index]) * fraction();
}

QPoint Glide::position(std::size_t index) const
{
    const QPointF at = exactPosition(index);
    return QPoint(roundHalfEven(at.x()), roundHalfEven(at.y()));
}

double Glide::degrees(std::size_t index) const
{
    const Travel &travel = move.travels[index];
    // The turns are not reduced to 0..3: a tile going from 3 to 5 passes 360 degrees halfway and
    // keeps turning clockwise.
    return 90.0 * (travel.turnFrom + (travel.turnTo - travel.turnFrom) * fraction());
}

bool Glide::advance(int elapsed)
{
    // A negative step counts as 0, so the glide never runs backwards.
    const qint64 run = qint64(elapsedMs) + std::max(elapsed, 0);
    if (run < durationMs) {
        elapsedMs = int(run);
        return false;
    }
    elapsedMs = durationMs;
    return true;
}

// A glide of 1000 ms turned round after 300 starts its way back at 700, with 300 left to run; seen
// from the other end, that is the same place on the line.
Glide Glide::turnedRound(const Board &after, const Move &back, const BoardGeometry &geometry) const
{
    Glide turned = of(after, back, geometry, durationMs);
    // Short of the end, as any glide in flight is.
    turned.elapsedMs = std::min(durationMs - elapsedMs, durationMs - 1);
    return turned;
}
