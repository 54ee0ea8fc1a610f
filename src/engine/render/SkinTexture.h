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

    void markChanged() { ++version_; }
    uint64_t version() const { return version_; }

private:
    uint64_t version_ = 1;
};

} // namespace engine
