#include "engine/weapons/WeaponCasts.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

constexpr float kFirstPiece = 12.0f;

bool skipped(const RaycastHit& h, const GameObject* a, const GameObject* b) {
    // The collider's own object decides: a static collider parented under a car is the car's.
    const GameObject& o = h.collider ? h.collider->gameObject() : *h.gameObject;
    return WeaponCasts::inHierarchy(o, a) || WeaponCasts::inHierarchy(o, b) ||
           (h.gameObject && (WeaponCasts::inHierarchy(*h.gameObject, a) || WeaponCasts::inHierarchy(*h.gameObject, b)));
}

// The body that most often gets in the way: the skipped hierarchy's own.
const Rigidbody* bodyOf(const GameObject* root) { return root ? root->getComponent<Rigidbody>() : nullptr; }

} // namespace

GameObject& WeaponCasts::vehicleOf(const GameObject& obj) {
    const Transform* top = &obj.transform();
    const Transform* body = nullptr;
    for (const Transform* t = top; t; t = t->parent()) {
        if (t->gameObject().getComponent<Rigidbody>()) body = t;
        top = t;
    }
    return const_cast<GameObject&>((body ? body : top)->gameObject());
}

bool WeaponCasts::inHierarchy(const GameObject& obj, const GameObject* root) {
    if (!root) return false;
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

bool WeaponCasts::cast(const Vector3& origin, const Vector3& direction, float maxDistance, float radius,
                       RaycastHit& hit, LayerMask mask, QueryTriggers triggers, const GameObject* skipA,
                       const GameObject* skipB) {
    PhysicsWorld& w = PhysicsWorld::get();
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    const Rigidbody* ignore = bodyOf(skipA);
    // Bullet tests every shape whose box the whole ray crosses, even past the nearest hit, so a
    // long ray goes out in lengthening pieces: a near hit ends the search early.
    float done = 0, piece = kFirstPiece;
    while (done < maxDistance) {
        float len = std::min(piece, maxDistance - done);
        Vector3 from = origin + dir * done;
        RaycastHit h;
        bool got = radius > 0 ? w.sphereCast(from, radius, dir, len, h, mask, triggers, ignore)
                              : w.raycast(from, dir, len, h, mask, triggers, ignore);
        if (got) {
            h.distance += done;
            if (!skipped(h, skipA, skipB)) {
                hit = h;
                return true;
            }
            // Something of a skipped hierarchy came first: walk every hit of the centre's ray.
            thread_local std::vector<RaycastHit> all;
            w.raycastAll(origin, dir, maxDistance, all, mask, triggers);
            for (const RaycastHit& a : all)
                if (!skipped(a, skipA, skipB) && a.distance >= done) {
                    hit = a;
                    return true;
                }
            return false;
        }
        done += len;
        piece *= 2;
    }
    return false;
}

bool WeaponCasts::lineOfSight(const Vector3& from, const Vector3& to, const GameObject& target, LayerMask mask,
                              const GameObject* skip) {
    Vector3 d = to - from;
    float len = d.magnitude();
    if (len < 1e-4f) return true;
    RaycastHit h;
    if (!cast(from, d, len, 0, h, mask, QueryTriggers::Ignore, skip)) return true;
    const GameObject& o = h.collider ? h.collider->gameObject() : *h.gameObject;
    return inHierarchy(o, &target) || (h.gameObject && inHierarchy(*h.gameObject, &target));
}

} // namespace engine
