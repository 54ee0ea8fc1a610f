/*
 * Casts a ray ahead of a moving body and reports the first solid hit outside the projectile and
 * its owner. Callers run next() once per physics step and can pass the result through root()
 * before looking for components on it.
 */
#include "game/weapons/ProjectileSweep.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

using engine::GameObject;
using engine::Vector3;

// Walks up the parents, so a wheel collider deep in a car still counts as the car's.
bool ProjectileSweep::ownedBy(const GameObject& obj, const GameObject* owner) {
    if (!owner) return false;
    for (const engine::Transform* t = &obj.transform(); t; t = t->parent())
        if (&t->gameObject() == owner) return true;
    return false;
}

GameObject& ProjectileSweep::root(GameObject& struck) {
    if (auto* body = struck.getComponentInParent<engine::Rigidbody>()) return body->gameObject();
    return struck;
}

// On false, out is left untouched.
bool ProjectileSweep::next(const engine::Rigidbody& body, float radius, const GameObject* owner, Hit& out) {
    const Vector3 v = body.velocity();
    const float travel = v.magnitude() * engine::Time::fixedDeltaTime();
    if (travel <= 1e-6f) return false;
    const GameObject& self = body.gameObject();
    // At 25 units/s, a 0.02 s step and radius 0.25, the ray is 0.75 long.
    const auto hits = engine::Physics::raycastAll(body.position(), v * (1.0f / v.magnitude()), travel + radius,
                                                  engine::kAllLayers, engine::QueryTriggers::Ignore);
    for (const engine::RaycastHit& h : hits) { // nearest first
        if (!h.collider || !h.gameObject) continue;
        const GameObject& hitObj = h.collider->gameObject();
        if (ownedBy(hitObj, &self) || ownedBy(hitObj, owner)) continue;
        out.struck = h.gameObject;
        out.point = h.point;
        return true;
    }
    return false;
}
