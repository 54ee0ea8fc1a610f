/*
 * Steers by rotation and moves by velocity in two separate passes: Processing turns toward the
 * target, checks the clock and the lock cone and may seek, while PhysicsProcessing sends the
 * projectile along the forward axis. start must come first, as it links the projectile and sets
 * the clock. New targets go through Target, which tells the WeaponAlarm of the old and the new
 * one, and onDestroy withdraws the last alarm.
 */
#include "game/weapons/MoverMissile.h"

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/ProjectileDamage.h"
#include "game/weapons/WeaponAlarm.h"

using namespace engine;

namespace {
constexpr double kGoOffEarly = 0.5;
}

void MoverMissile::start() {
    Weapon::start();
    timeCount = Time::time();
    destroy(gameObject(), LifeTime);
    auto* p = getComponent<Projectile>();
    if (p) {
        // It steers by its own orientation; the projectile only carries it and sweeps.
        p->faceVelocity = false;
        // Raised to at least LifeTime, so the projectile's own limit is not the shorter one.
        if (p->lifeTime < LifeTime) p->lifeTime = LifeTime;
        // The kit's launcher tells the projectile who fired it.
        if (!Owner) Owner = p->Owner;
        if (!p->Owner) p->Owner = Owner;
    }
    mRigidbody = p;
}

void MoverMissile::SetFollowAlarm(GameObject* obj, bool begin) {
    // A target destroyed in flight hears nothing more.
    if (!obj || obj->isPendingDestroy()) return;
    auto* alarm = obj->getComponent<WeaponAlarm>();
    if (!alarm) return;
    if (begin) alarm->StartRocketFollowPlayer(&gameObject());
    else alarm->CancelRocketFollowPlayer(&gameObject());
}

void MoverMissile::Target(GameObject* value) {
    // The old target is released first, so setting the same one again cancels and restarts its
    // alarm.
    if (GameObject* previous = target_.get()) SetFollowAlarm(previous, false);
    if (value) SetFollowAlarm(value, true);
    target_ = value;
}

void MoverMissile::PhysicsProcessing() {
    Projectile* p = mRigidbody.get();
    if (!p) return;
    const float dt = Time::fixedDeltaTime();
    // The speed figure is per physics step, as the missile's tuning expects.
    Vector3 v = transform().forward() * (Speed * dt);
    v += Vector3{Random::range(-Noise.x, Noise.x), Random::range(-Noise.y, Noise.y), Random::range(-Noise.z, Noise.z)};
    p->setVelocity(v);
    // Tested before adding, so the last step can slightly pass SpeedMax; going from 40 to 80 at
    // SpeedMult 10 takes about 4 s.
    if (Speed < SpeedMax) Speed += SpeedMult * dt;
}

void MoverMissile::Processing() {
    // With LifeTime 5 this holds from 4.5 s after start, ahead of the destroy scheduled there.
    if (Time::time() >= timeCount + LifeTime - kGoOffEarly)
        if (auto* damage = getComponent<ProjectileDamage>()) {
            damage->Active();
            return;
        }
    if (GameObject* t = target_.get()) {
        const Vector3 to = t->transform().position() - transform().position();
        if (to.sqrMagnitude() > 0) {
            const Quaternion want = Quaternion::lookRotation(to);
            transform().setRotation(Quaternion::slerp(transform().rotation(), want, Time::deltaTime() * Damping));
        }
        // Measured after the turn; the default limit of 0.5 allows 60 degrees off the forward
        // axis.
        if (Vector3::dot(to.normalized(), transform().forward()) < TargetLockDirection) Target(nullptr);
    } else {
        target_.reset(); // a target removed in flight is simply gone
    }
    if (Seeker) {
        SetTargetForSeek();
        // With the lock released, the next pass can seek again.
        if (!target_) locked = false;
    }
}

void MoverMissile::SetTargetForSeek() {
    if (locked || target_) return;
    const Vector3 here = transform().position();
    const Vector3 forward = transform().forward();
    float best = 1e30f;
    for (const std::string& tag : TargetTag)
        for (GameObject* o : findAllWithTag(tag)) {
            const Vector3 to = o->transform().position() - here;
            const float d = to.magnitude();
            if (Vector3::dot(to.normalized(), forward) < TargetLockDirection || d >= static_cast<float>(DistanceLock)) continue;
            locked = true;
            // The nearest find wins across all tags: finds at 60 and then 40 end on 40, and the
            // alarm moves along.
            if (d < best) {
                Target(o);
                best = d;
            }
        }
}

void MoverMissile::onDestroy() {
    if (GameObject* t = target_.get()) SetFollowAlarm(t, false);
    target_.reset();
}
