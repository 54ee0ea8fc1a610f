/*
 * Turns a projectile's hit, or a direct call, into one effect, its damage and the removal of the
 * object. awake ties the hit form of Active to a Projectile on the same object; both forms share
 * done_, so whichever comes first is the one that counts. Explosive damage goes through blast,
 * which gathers victims and then passes each to damageObject, as a plain hit does directly.
 */
#include "engine/weapons/ProjectileDamage.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/WeaponCasts.h"

namespace engine {

namespace {

Vector3 closestPoint(const Bounds& b, const Vector3& p) {
    Vector3 lo = b.min(), hi = b.max();
    // Clamps each axis by itself: in a box from 0 to 2, a point at x = 5 gives 2. A point inside
    // gives itself, so its distance is 0 and the damage is full.
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

// The object a collider stands for: its body's where it has one.
GameObject& victimOf(Collider& c) {
    if (Rigidbody* rb = c.attachedRigidbody()) return rb->gameObject();
    return c.gameObject();
}

} // namespace

void ProjectileDamage::awake() {
    if (auto* p = getComponent<Projectile>()) {
        // The handler holds a Ref and not a bare pointer, so a hit raised after this component is
        // gone does nothing.
        Ref<ProjectileDamage> self(this);
        p->OnHit.add([self](const WeaponHit& hit) {
            if (ProjectileDamage* d = self.get()) d->Active(hit);
        });
    }
}

void ProjectileDamage::Active() {
    if (done_) return;
    // Set before any message goes out, because a damage handler may call Active again.
    done_ = true;
    Vector3 at = transform().position();
    if (Effect.valid()) instantiate(Effect, at, transform().rotation());
    if (Explosive) blast(at, at, nullptr);
    Runtime::get().destroy(gameObject());
}

void ProjectileDamage::Active(const WeaponHit& hit) {
    if (done_) return;
    done_ = true;
    if (Effect.valid()) instantiate(Effect, hit.point, transform().rotation());
    if (Explosive)
        blast(hit.point, hit.point + hit.normal * 0.05f, hit.object); // sight from just off the surface
    else if (hit.object)
        damageObject(*hit.object, Damage);
    Runtime::get().destroy(gameObject());
}

void ProjectileDamage::damageObject(GameObject& obj, float amount) {
    if (DoDamageCheck && !DoDamageCheck(obj)) return;
    // The message may destroy the object, so OnDamage is raised only if the Ref still resolves.
    Ref<GameObject> keep(&obj);
    static const std::string kApplyDamage = "ApplyDamage";
    obj.sendMessage(kApplyDamage, Value(amount));
    if (GameObject* o = keep.get()) OnDamage.raise(*o, amount);
}

void ProjectileDamage::blast(const Vector3& center, const Vector3& sightFrom, GameObject* struck) {
    // Also refuses NaN, and keeps the division by Radius below away from zero.
    if (!(Radius > 0)) return;
    std::vector<Collider*> found;
    PhysicsWorld::get().overlapSphere(center, Radius, found, mask, QueryTriggers::Ignore);

    // One entry per object, at the distance of its nearest collider.
    struct Victim {
        Ref<GameObject> obj;
        float distance;
        Vector3 aim;
    };
    // Victims are collected before any is damaged, since damage handlers may remove objects that
    // found still points into.
    std::vector<Victim> victims;
    for (Collider* c : found) {
        GameObject& v = victimOf(*c);
        if (WeaponCasts::inHierarchy(v, &gameObject())) continue;
        Bounds b = c->bounds();
        Vector3 p = closestPoint(b, center);
        float d = Vector3::distance(p, center);
        auto it = std::find_if(victims.begin(), victims.end(), [&](const Victim& x) { return x.obj.get() == &v; });
        if (it == victims.end())
            victims.push_back({Ref<GameObject>(&v), d, b.center});
        else if (d < it->distance) {
            it->distance = d;
            it->aim = b.center;
        }
    }
    for (const Victim& v : victims) {
        GameObject* o = v.obj.get();
        if (!o || o->isPendingDestroy()) continue;
        // With Damage 10 and Radius 5, a distance of 2 gives 10 × (1 − 0.4) = 6; a distance of 5
        // gives 0 and is skipped.
        float amount = Damage * std::max(0.0f, 1.0f - v.distance / Radius);
        if (!(amount > 0)) continue;
        // The struck object is in sight by definition; others need a clear line to them.
        if (o != struck && !WeaponCasts::lineOfSight(sightFrom, v.aim, *o, losMask, &gameObject())) continue;
        damageObject(*o, amount);
    }
}

} // namespace engine
