#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace engine {

// Draws its object's MeshFilter with a material colour (nothing happens headless).
class MeshRenderer : public Component {
    DERBY_COMPONENT(MeshRenderer)
public:
    Color color = Color::white();
    bool castShadows = true;
};

} // namespace engine
