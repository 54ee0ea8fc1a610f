#pragma once
#include "engine/core/Vector3.h"

namespace engine {

// Where a ray along the nav mesh surface left the walkable area.
struct NavRaycastHit {
    Vector3 position; // on the boundary edge (height from the ray, not the surface)
    Vector3 normal;   // of the edge, horizontal, pointing back into the walkable area
    float distance = 0; // horizontal, from the ray's start
};

} // namespace engine
