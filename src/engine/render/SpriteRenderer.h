#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace engine {

class SkinTexture;

// A flat picture in its object's local XY plane, centred on the object and seen from either
// side (nothing happens headless). Texels below half opacity are cut out, so a sprite needs no
// sorting. Turning it to the camera is the scene's business.
class SpriteRenderer : public Component {
    DERBY_COMPONENT(SpriteRenderer)
public:
    std::shared_ptr<SkinTexture> sprite; // none: nothing is drawn
    float width = 1, height = 1;         // metres, before the object's scale
    Color color = Color::white();
};

} // namespace engine
