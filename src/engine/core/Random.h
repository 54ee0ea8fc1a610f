#pragma once
#include <cstdint>

namespace engine {

// The engine's one random generator (PCG32), seedable so a seeded headless match replays exactly.
class Random {
public:
    static void seed(uint64_t s);
    static uint64_t currentSeed();
    // Integers: min inclusive, max exclusive (returns min when max <= min).
    static int range(int min, int max);
    // Floats: both ends inclusive.
    static float range(float min, float max);
    static float value(); // [0, 1]
    static uint32_t nextU32();
};

} // namespace engine
