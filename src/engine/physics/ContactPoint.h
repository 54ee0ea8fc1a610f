#pragma once
#include "engine/core/Vector3.h"

namespace engine {

class Collider;

// One point of a contact, seen from the object receiving the hook.
struct ContactPoint {
    Vector3 point{};            // world, midway between the two surfaces
    Vector3 normal{};           // unit, from the other collider toward this one
    float separation = 0;       // metres; negative when the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

} // namespace engine
