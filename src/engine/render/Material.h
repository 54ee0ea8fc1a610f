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

    void setMainTexture(std::shared_ptr<SkinTexture> t) { mainTexture = std::move(t); }
    void setTextureOffset(float x, float y) {
        offsetX = x;
        offsetY = y;
    }
};

} // namespace engine
