/*
 * Steers a missile toward a tagged target and makes it explode on the first thing it meets. Each
 * physics step refreshes the target, sets velocity and heading, then sweeps the path ahead; a
 * sweep hit and a physics contact both end in strike(), which acts only once. When target() has to
 * search by tag, follow() moves the rocket alarm from the old vehicle to the new one.
 */
#include "game/weapons/RocketController.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/RocketSound.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/ProjectileSweep.h"
#include "game/weapons/WeaponAlarm.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

GameObject* RocketController::target() {
    GameObject* t = rocketTraget.get();
    if (t && !t->isPendingDestroy() && t->activeInHierarchy()) return t;
    rocketTraget = engine::findWithTag(TargetTag);
    t = rocketTraget.get();
    // A search can return an object already queued for destruction, which counts as no target.
    t = t && !t->isPendingDestroy() ? t : nullptr;
    follow(t);
    return t;
}

// The followed vehicle's rocket alarm is on while this missile chases it.
void RocketController::follow(GameObject* t) {
    GameObject* was = alarmed_.get();
    // Repeated searches that find the same vehicle must not start its alarm again.
    if (was == t) return;
    if (was && !was->isPendingDestroy())
        if (auto* a = was->getComponent<WeaponAlarm>()) a->CancelRocketFollowPlayer(&gameObject());
    alarmed_ = t;
    if (t)
        if (auto* a = t->getComponent<WeaponAlarm>()) a->StartRocketFollowPlayer(&gameObject());
}

// Withdraws the alarm however the missile comes to be destroyed.
void RocketController::onDestroy() { follow(nullptr); }

void RocketController::start() {
    rocketRigidbody = getComponent<engine::Rigidbody>();
    target();
}

void RocketController::fixedUpdate() {
    if (exploded_ || !rocketRigidbody) return;
    if (GameObject* t = target()) {
        // Uses the heading from before this step's turn, so a turn affects the velocity one step
        // later.
        rocketRigidbody->setVelocity(transform().forward() * rocketVelocity);
        const Vector3 to = t->transform().position() - rocketRigidbody->position();
        if (to.sqrMagnitude() > 1e-8f) {
            const Quaternion want = Quaternion::lookRotation(to);
            // The limit is per step, not scaled by time: at 2 degrees, a 90 degree turn takes 45
            // steps.
            transform().setRotation(Quaternion::rotateTowards(transform().rotation(), want, turn));
            rocketRigidbody->setAngularVelocity({});
        }
    }
    ProjectileSweep::Hit hit;
    if (ProjectileSweep::next(*rocketRigidbody, radius, owner.get(), hit)) {
        // Moved first because strike() spawns the explosion at the missile's position.
        transform().setPosition(hit.point);
        strike(ProjectileSweep::root(*hit.struck));
    }
}

void RocketController::onCollisionEnter(const engine::Collision& collision) {
    if (ProjectileSweep::ownedBy(collision.gameObject(), owner.get())) return;
    strike(collision.gameObject());
}

void RocketController::strike(GameObject& struck) {
    if (exploded_) return;
    // Set before anything else, so a contact arriving before the removal cannot deal damage twice.
    exploded_ = true;
    if (struck.compareTag(TargetTag) || struck.compareTag(Tags::Enemy) || struck.compareTag(Tags::Player) ||
        struck.compareTag(Tags::AIPlayerCharacter))
        if (auto* health = struck.getComponent<HealthScript>()) health->Damage(static_cast<float>(damage));
    if (Explositin.valid()) engine::instantiate(Explositin, transform().position(), Quaternion::identity());
    if (RocketSound* s = Sound.get()) s->RocketBlastSoundPlay();
    engine::destroy(gameObject());
}
