/*
 * Turns an object's velocity towards its target by a limited angle each physics step, keeping its
 * speed. The motion is read from and written to the Projectile if there is one, otherwise the
 * Rigidbody; with neither, only the rotation changes.
 */
#include "engine/weapons/Homing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/weapons/Projectile.h"

namespace engine {

void Homing::awake() {
    projectile_ = getComponent<Projectile>();
    body_ = getComponent<Rigidbody>();
}

void Homing::fixedUpdate() {
    // An empty target on the first step also sets lost_, so the target has to be assigned before
    // then.
    if (lost_) return;
    GameObject* t = target.get();
    if (!t || !t->activeInHierarchy() || t->isPendingDestroy()) {
        lost_ = true;
        target.reset();
        return;
    }
    Vector3 v = projectile_ ? projectile_->velocity() : (body_ ? body_->velocity() : Vector3{});
    float speed = v.magnitude();
    Vector3 dir = speed > 1e-4f ? v / speed : transform().forward();
    Vector3 to = (t->transform().position() - transform().position()).normalized();
    if (to.sqrMagnitude() == 0) return;
    // A turnRate of 90 with a 0.02 s step allows 1.8 degrees; a negative rate counts as zero.
    float maxDeg = std::max(0.0f, turnRate) * Time::fixedDeltaTime();
    Quaternion turn = Quaternion::rotateTowards(Quaternion::identity(), Quaternion::fromToRotation(dir, to), maxDeg);
    Vector3 nd = (turn * dir).normalized();
    if (projectile_) {
        projectile_->setVelocity(nd * speed); // it faces along its velocity
    } else if (body_) {
        body_->setVelocity(nd * speed);
        body_->moveRotation(Quaternion::lookRotation(nd));
    } else {
        transform().setRotation(Quaternion::lookRotation(nd));
    }
}

} // namespace engine
