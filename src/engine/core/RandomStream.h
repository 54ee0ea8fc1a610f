#pragma once
#include <cstdint>

namespace engine {

// A private PCG32 stream for what must not draw from the match's generator (Random): effects
// and looks, which run only where something draws, so a headless match replays the same.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed = 0x853c49e6748fea9bULL) : state_(seed) {}
    // [0, 1)
    float next01() {
        const uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto xs = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        const uint32_t r = (xs >> rot) | (xs << ((-rot) & 31));
        return static_cast<float>(r >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint64_t state_;
};

} // namespace engine
