/*
 * Chooses a target and tells the weapon controller each frame whether to launch. update keeps its
 * choice between frames and runs findTarget only when it has none left, so without a target the
 * search repeats every frame.
 */
#include "engine/weapons/AutoAim.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/weapons/WeaponCasts.h"
#include "engine/weapons/WeaponController.h"

namespace engine {

void AutoAim::start() {
    if (!controller) controller = gameObject().getComponentInChildren<WeaponController>(true);
}

GameObject* AutoAim::findTarget() const {
    const Transform& me = transform();
    Vector3 origin = me.position();
    Vector3 fwd = me.forward();
    // Comparing cosines avoids an arc cosine per object: 30 degrees gives about 0.866, and a
    // larger dot product lies nearer the axis.
    float cosCone = std::cos(aimAngle * 0.017453292519943295f);
    const GameObject* self = &WeaponCasts::vehicleOf(gameObject());
    GameObject* best = nullptr;
    float bestDist = Distance;
    for (const std::string& tag : TargetTag) {
        for (GameObject* o : Runtime::get().findAllWithTag(tag)) {
            if (o->isPendingDestroy() || WeaponCasts::inHierarchy(*o, self)) continue;
            Vector3 p = o->transform().position();
            Vector3 d = p - origin;
            float dist = d.magnitude();
            // bestDist starts at Distance, so this one test enforces both the range and the
            // nearest choice.
            if (!(dist < bestDist)) continue;
            // An object at our own position has no direction to measure, so it passes the cone.
            if (dist > 1e-4f && Vector3::dot(d / dist, fwd) < cosCone) continue;
            if (!WeaponCasts::lineOfSight(origin, p, *o, losMask, self)) continue;
            best = o;
            bestDist = dist;
        }
    }
    return best;
}

void AutoAim::update() {
    double now = Time::time();
    GameObject* t = target_.get();
    if (t && (!t->activeInHierarchy() || t->isPendingDestroy() || now - chosenAt_ >= static_cast<double>(holdTime)))
        t = nullptr;
    if (!t) {
        target_.reset();
        if ((t = findTarget())) {
            target_ = t;
            chosenAt_ = now;
            chosenDistance_ = Vector3::distance(t->transform().position(), transform().position());
        }
    }
    WeaponController* c = controller.get();
    if (!c) return;
    // chosenDistance_ keeps its old value when a search finds nothing, so the null test must stay
    // beside it.
    c->LaunchWeapon(t != nullptr && chosenDistance_ < shotDistance);
}

} // namespace engine
