#pragma once
#include <cstdint>

namespace engine {

// A set of GameObject layers (0..31), one bit per layer.
using LayerMask = uint32_t;

inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

constexpr LayerMask layerBit(int layer) { return (layer >= 0 && layer < 32) ? (LayerMask(1) << layer) : 0u; }

} // namespace engine
