/*
 * Draws all numbers from one process-wide PCG generator, so the same seed and the same order of
 * calls repeat the same sequence.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
struct Pcg {
    uint64_t state = 0x853c49e6748fea9bULL;
    uint64_t inc = 0xda3e39cb94b95bdbULL;
    uint64_t seed = 0;
    uint32_t next() {
        uint64_t old = state;
        state = old * 6364136223846793005ULL + inc;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        // The mask keeps the left shift within 0 to 31; without it a rotation of 0 would shift by
        // 32, which is undefined.
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
    }
};
Pcg& gen() {
    static Pcg g;
    return g;
}
} // namespace

void Random::seed(uint64_t s) {
    Pcg& g = gen();
    g.seed = s;
    g.state = 0;
    // The increment must be odd for the generator to reach its full period.
    g.inc = (s << 1u) | 1u;
    g.next();
    g.state += 0x853c49e6748fea9bULL ^ s;
    g.next();
}

uint64_t Random::currentSeed() { return gen().seed; }
uint32_t Random::nextU32() { return gen().next(); }

int Random::range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection keeps the distribution even.
    uint64_t limit = (0x100000000ULL / span) * span;
    uint64_t r;
    // With span 6 the limit is 4294967292, so the top four values are drawn again.
    do { r = nextU32(); } while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

// Dividing by the largest draw makes both 0 and 1 possible.
float Random::value() { return static_cast<float>(static_cast<double>(nextU32()) / 4294967295.0); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

} // namespace engine
