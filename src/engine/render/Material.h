#pragma once
#include <memory>

#include "engine/ui/Color.h"

namespace engine {

class SkinTexture;

// Surface settings several renderers can share: swapping the main texture or moving its
// offset shows on every renderer that points at it.
class Material {
public:
    Color color = Color::white(); // multiplied with the renderer's own colour
    std::shared_ptr<SkinTexture> mainTexture;
    float offsetX = 0, offsetY = 0; // main texture offset in uv units (wrapping)
    // Tangent-space normal detail (rgb = xyz * 0.5 + 0.5), sampled at the same uvs as the
    // main texture; null: the mesh's own normals.
    std::shared_ptr<SkinTexture> normalTexture;
    float normalStrength = 1;
    // Light the surface gives off (lamps, lit windows): added after lighting, not shadowed.
    Color emissive = Color(0, 0, 0, 0);
    // 0 matte .. 1 glossy: strength of the sun's highlight.
    float gloss = 0.2f;

    void setMainTexture(std::shared_ptr<SkinTexture> t) { mainTexture = std::move(t); }
    void setTextureOffset(float x, float y) {
        offsetX = x;
        offsetY = y;
    }
};

} // namespace engine
