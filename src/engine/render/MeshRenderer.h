#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace engine {

class Material;
class SkinTexture;

// Draws its object's MeshFilter with a material colour (nothing happens headless).
class MeshRenderer : public Component {
    DERBY_COMPONENT(MeshRenderer)
public:
    Color color = Color::white();
    bool castShadows = true;
    // Optional texture, multiplied by `color` (white shows it as made), sampled at the
    // mesh's uvs shifted by the offset (wrapping).
    std::shared_ptr<SkinTexture> texture;
    float textureOffsetX = 0, textureOffsetY = 0;
    // When set, its main texture and offset are drawn instead of the two above (added to
    // them for the offset) and its colour multiplies `color`; renderers may share one.
    std::shared_ptr<Material> sharedMaterial;
    // Added light of this renderer alone (a brake lamp lit while braking), on top of the
    // material's.
    Color emissive = Color(0, 0, 0, 0);
    // Above 0: drawn this many depth steps nearer than it lies (marks laid on the ground).
    float depthBias = 0;
};

} // namespace engine
