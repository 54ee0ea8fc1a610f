/*
 * Moves a projectile by its transform and looks for a hit along each stretch before crossing it. A
 * physics step adds gravity, sweeps from the present position to the next, then either hands the
 * hit to strike or takes the step and checks the age. A strike and an expiry both set hit_, which
 * makes later steps return at once.
 */
#include "engine/weapons/Projectile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/weapons/ProjectileDamage.h"
#include "engine/weapons/WeaponCasts.h"

namespace engine {

void Projectile::awake() {
    body_ = getComponent<Rigidbody>();
    if (body_) body_->setKinematic(true);
    bornAt_ = Time::time();
}

void Projectile::launch(const Vector3& v, GameObject* owner) {
    Owner = owner;
    setVelocity(v);
}

Vector3 Projectile::velocity() const { return velocity_; }

void Projectile::setVelocity(const Vector3& v) {
    velocity_ = v;
    // Below a speed of 0.0001 (squared, 1e-8) there is no usable direction to look along, so the
    // old rotation stays.
    if (faceVelocity && v.sqrMagnitude() > 1e-8f) transform().setRotation(Quaternion::lookRotation(v));
}

bool Projectile::sweep(const Vector3& from, const Vector3& to, RaycastHit& out) {
    Vector3 d = to - from;
    float len = d.magnitude();
    if (len < 1e-6f) return false;
    return WeaponCasts::cast(from, d, len, radius, out, mask, triggers, Owner.get(), &gameObject());
}

void Projectile::fixedUpdate() {
    if (hit_) return;
    float dt = Time::fixedDeltaTime();
    if (useGravity) velocity_ += PhysicsWorld::get().gravity() * dt;
    Vector3 from = transform().position();
    Vector3 to = from + velocity_ * dt;
    RaycastHit h;
    if (sweep(from, to, h)) {
        strike(h);
        return;
    }
    transform().setPosition(to);
    if (useGravity && faceVelocity && velocity_.sqrMagnitude() > 1e-8f)
        transform().setRotation(Quaternion::lookRotation(velocity_));
    if (Time::time() - bornAt_ >= static_cast<double>(lifeTime)) {
        hit_ = true;
        OnExpired.raise();
        Runtime::get().destroy(gameObject());
    }
}

void Projectile::strike(const RaycastHit& h) {
    // Set before OnHit is raised, so handlers see hasHit() as true and a projectile kept by
    // removeOnHit = false does not move again.
    hit_ = true;
    // Stop where it struck: effects and blasts start there.
    transform().setPosition(h.point);
    const ProjectileDamage* dmg = getComponent<ProjectileDamage>();
    WeaponHit hit{h.point, h.normal, h.gameObject, h.collider, dmg ? dmg->Damage : 0.0f};
    // Handlers of OnHit therefore read a zero velocity().
    velocity_ = {};
    OnHit.raise(hit);
    if (removeOnHit) Runtime::get().destroy(gameObject());
}

} // namespace engine
