#pragma once
#include "engine/core/Vector3.h"

namespace engine {

class Collider;
class GameObject;

// What a shot or a projectile struck. The pointers are good for the current frame only.
struct WeaponHit {
    Vector3 point{};
    Vector3 normal{};
    GameObject* object = nullptr; // the struck body's object where it has one, else the collider's
    Collider* collider = nullptr;
    float damage = 0;
};

} // namespace engine
