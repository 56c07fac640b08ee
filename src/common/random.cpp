// One seeded generator per process.
#include "common/random.h"

#include <chrono>
#include <random>
#include <unistd.h>

namespace {
// Keeps one generator that all draws advance, so they must not overlap between threads.
std::mt19937_64 &generator()
{
    static std::mt19937_64 gen {0x5eed};
    return gen;
}
} // namespace

void seedRandom(std::uint64_t seed)
{
    generator().seed(seed);
}

void seedRandomFromClock()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    seedRandom(std::uint64_t(now) ^ (std::uint64_t(wall) << 1) ^ std::uint64_t(::getpid()));
}

int randomInt(int n)
{
    // Also keeps the range below valid: n = 0 would give bounds 0 and -1. Nothing is drawn here.
    if (n <= 1)
        return 0;
    std::uniform_int_distribution<int> dist(0, n - 1);
    return dist(generator());
}
