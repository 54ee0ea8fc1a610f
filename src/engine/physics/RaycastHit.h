#pragma once
#include "engine/core/Vector3.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

// What a ray or sphere cast hit. The pointers are good for the current frame only.
struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;   // the body the collider belongs to, if any
    GameObject* gameObject = nullptr; // the body's object where there is one, else the collider's
    Vector3 point{};
    Vector3 normal{};
    float distance = 0; // from the origin along the cast
};

} // namespace engine
