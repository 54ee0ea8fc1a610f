#include "engine/weapons/Projectile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/weapons/ProjectileDamage.h"
#include "engine/weapons/WeaponCasts.h"

namespace engine {

void Projectile::awake() {
    body_ = getComponent<Rigidbody>();
    last_ = transform().position();
    bornAt_ = Time::time();
}

void Projectile::launch(const Vector3& v, GameObject* owner) {
    Owner = owner;
    setVelocity(v);
    last_ = transform().position();
}

Vector3 Projectile::velocity() const { return body_ ? body_->velocity() : velocity_; }

void Projectile::setVelocity(const Vector3& v) {
    if (body_)
        body_->setVelocity(v);
    else
        velocity_ = v;
}

bool Projectile::sweep(const Vector3& from, const Vector3& to, RaycastHit& out) {
    Vector3 d = to - from;
    float len = d.magnitude();
    if (len < 1e-6f) return false;
    return WeaponCasts::cast(from, d, len, radius, out, mask, triggers, Owner.get(), &gameObject());
}

void Projectile::fixedUpdate() {
    if (hit_) return;
    Vector3 now;
    if (body_) {
        // The body moved in the step before this one; look along that path.
        now = transform().position();
    } else {
        float dt = Time::fixedDeltaTime();
        if (useGravity) velocity_ += PhysicsWorld::get().gravity() * dt;
        now = last_ + velocity_ * dt;
        transform().setPosition(now);
    }
    RaycastHit h;
    if (sweep(last_, now, h)) {
        strike(h);
        return;
    }
    last_ = now;
    if (Time::time() - bornAt_ >= static_cast<double>(lifeTime)) {
        hit_ = true;
        if (body_) body_->setEnabled(false);
        OnExpired.raise();
        Runtime::get().destroy(gameObject());
    }
}

void Projectile::strike(const RaycastHit& h) {
    hit_ = true;
    // Stop where it struck: effects and blasts start there, not behind the wall.
    if (body_) body_->setEnabled(false);
    velocity_ = {};
    transform().setPosition(h.point);
    last_ = h.point;
    const ProjectileDamage* dmg = getComponent<ProjectileDamage>();
    WeaponHit hit{h.point, h.normal, h.gameObject, h.collider, dmg ? dmg->Damage : 0.0f};
    OnHit.raise(hit);
    if (removeOnHit) Runtime::get().destroy(gameObject());
}

} // namespace engine
