#pragma once
#include <cstdint>

namespace engine {

// A fixed integer hash with good avalanche: the same input always gives the same bits, so
// procedural looks (noise, fans' shirts, dent roughness) repeat without a random sequence.
inline uint32_t mixBits(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

} // namespace engine
