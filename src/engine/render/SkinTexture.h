#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/Color.h"

namespace engine {

// A procedural paint job (RGBA pixels) for a vehicle body: each of the five skins has its
// own pattern and a shifted colour, so each stands out at a glance.
class SkinTexture {
public:
    static constexpr int kSkinsPerVehicle = 5;

    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // top row first

    // Skin 0 is the plain base colour; 1 a centre stripe, 2 twin stripes, 3 a checker,
    // 4 diagonal bands. Indices wrap.
    static std::shared_ptr<SkinTexture> make(const Color& base, int skinIndex, int size = 64);
    // The colour a skin tints its body to, for drawing without textures.
    static Color tint(const Color& base, int skinIndex);

    // A paint scheme for a body whose texture wraps round it: u from under the middle up the
    // right side (sideLow..sideHigh), over the top (0.5 in the middle) and down the left
    // side mirrored; v from the rear (0) to the front (1). The skins keep their meaning:
    // 0 the base colour (rusting by `rust`), 1 a centre stripe and the racing number, 2 twin
    // stripes and the number, 3 two-tone with a chequered belt, 4 diagonal bands and the
    // number. Indices wrap.
    struct Scheme {
        Color base;
        int skin = 0;
        int number = 1; // 0..99 on the doors
        float rust = 0; // 0..1
        float sideLow = 0.15f, sideHigh = 0.35f;
        uint32_t seed = 1; // the rust's pattern
        // Columns u in [0, trimEnd) take `trim`, [trimEnd, glassEnd) `glass`: parts of the same
        // mesh that are not paint. Both ends 0: none.
        float trimEnd = 0, glassEnd = 0;
        Color trim{0.12f, 0.12f, 0.13f, 1}, glass{0.05f, 0.07f, 0.1f, 1};
    };
    static std::shared_ptr<SkinTexture> paint(const Scheme& scheme, int size = 128);

    void markChanged() { ++version_; }
    uint64_t version() const { return version_; }

private:
    uint64_t version_ = 1;
};

} // namespace engine
