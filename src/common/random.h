// The one random generator of the process: the deal and the About window's
// rain draw from it.
#pragma once

#include <cstdint>

// seedRandomFromClock() is called once at start; tests call seedRandom() with
// a fixed seed for repeatable draws.
void seedRandom(std::uint64_t seed);
void seedRandomFromClock();
// A uniform integer from 0 to n-1 (n >= 1).
int randomInt(int n);
