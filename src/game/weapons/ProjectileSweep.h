#pragma once
#include "engine/core/Vector3.h"

namespace engine {
class GameObject;
class Rigidbody;
}

// What a projectile meets on its way through the next physics step. A fast body moves further
// in one step than a thin wall is thick; the sweep looks along the whole path first, so the
// projectile strikes the wall instead of passing it. Its own colliders and its owner's
// hierarchy (the car that fired it) are never struck; triggers are not walls.
struct ProjectileSweep {
    struct Hit {
        engine::GameObject* struck = nullptr; // the body's object where the collider has one
        engine::Vector3 point{};
    };
    // From the body's position along its velocity for one fixed step (plus `radius`).
    static bool next(const engine::Rigidbody& body, float radius, const engine::GameObject* owner, Hit& out);
    // Whether `obj` is the owner or inside its hierarchy.
    static bool ownedBy(const engine::GameObject& obj, const engine::GameObject* owner);
    // The object a contact or cast reports, resolved to its vehicle root when it is a part.
    static engine::GameObject& root(engine::GameObject& struck);
};
