#pragma once
#include <memory>

#include "engine/core/Vector3.h"
#include "engine/render/Mesh.h"

namespace engine {

// Low-poly shapes the content builds its objects from.
struct MeshPrimitives {
    // A box of `size` centred on `center`, 24 vertices (flat faces).
    static std::shared_ptr<Mesh> box(const Vector3& size, const Vector3& center = {});
    // A cylinder along X (a wheel), `sides` faces round.
    static std::shared_ptr<Mesh> wheel(float radius, float width, int sides = 12);
};

} // namespace engine
