// The arithmetic of a glide: distance, direction and rounding.
#pragma once

double pointDistance(double x1, double y1, double x2, double y2);

// Direction of (dx, dy) with y growing downwards, in [0, 2*pi). Exact
// diagonals come out as exact multiples of pi/4; (0, 0) counts as pi/4.
double directionAngle(double dx, double dy);

// How far along its way a glide of `durationMs` is after `elapsedMs`: 0 at
// the start, 1 from the end on, in proportion between.
double glideFraction(long long elapsedMs, int durationMs);

// Rounds to the nearest integer, halves to even.
int roundHalfEven(double v);
