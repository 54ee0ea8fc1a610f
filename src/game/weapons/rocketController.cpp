/*
 * Launches the rocket once at start, then looks for a hit in two ways: a path sweep each physics
 * step and the engine's collision callback. Both end in strike(), where exploded_ lets only the
 * first one through. The trigger callback deals its own damage without ending the flight.
 */
#include "game/weapons/rocketController.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/CameraShake.h"
#include "game/audio/RocketSound.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/ProjectileSweep.h"

using engine::GameObject;

void rocketController::start() {
    if (!sound) sound = engine::findObjectOfType<RocketSound>();
    if (!airStrikeRocket)
        if (RocketSound* s = sound.get()) s->RocketLaunchSoundPlay();
    // Without a Rigidbody there is no launch speed, and fixedUpdate skips the sweep.
    body_ = getComponent<engine::Rigidbody>();
    if (body_) body_->setVelocity(transform().forward() * launchSpeed);
}

void rocketController::fixedUpdate() {
    if (exploded_ || !body_) return;
    ProjectileSweep::Hit hit;
    if (ProjectileSweep::next(*body_, radius, owner.get(), hit)) {
        // Move to the hit point first: strike() places the explosion at the rocket's own position.
        transform().setPosition(hit.point);
        strike(ProjectileSweep::root(*hit.struck));
    }
}

void rocketController::onCollisionEnter(const engine::Collision& collision) {
    if (ProjectileSweep::ownedBy(collision.gameObject(), owner.get())) return;
    strike(collision.gameObject());
}

void rocketController::onTriggerEnter(engine::Collider& other) {
    if (exploded_) return;
    // The tag is read from the collider's own object, but the owner test and the health lookup use
    // its root.
    if (!other.gameObject().compareTag(Tags::Player)) return;
    GameObject& car = ProjectileSweep::root(other.gameObject());
    if (ProjectileSweep::ownedBy(car, owner.get())) return;
    if (auto* health = car.getComponent<HealthScript>()) health->Damage(kPassDamage);
    if (auto* shake = engine::findObjectOfType<engine::CameraShake>())
        shake->ShakeOnce(1, 3, 0.1f, 2, {0.3f, 0.3f, 0.3f}, {1, 1, 1});
}

void rocketController::strike(GameObject& struck) {
    if (exploded_) return; // one contact and one sweep hit in the same step explode once
    // Set before the calls below, so a callback arriving during them returns at once.
    exploded_ = true;
    const engine::Vector3 at = transform().position();
    if (explosion.valid()) engine::instantiate(explosion, at, transform().rotation());
    if (RocketSound* s = sound.get()) s->RocketBlastSoundPlay();
    if (struck.compareTag(Tags::Enemy) || struck.compareTag(Tags::Player))
        if (auto* health = struck.getComponent<HealthScript>()) health->Damage(kStrikeDamage);
    engine::destroy(gameObject());
}
