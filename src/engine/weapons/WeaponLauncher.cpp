/*
 * Runs one weapon's firing gate, magazine and reload clock, and carries out its shots. Shoot
 * checks the gate, takes a round, raises OnShot and then either casts a ray or launches a
 * projectile. Reloading works by comparing times, and both update and Shoot advance it through
 * updateReload. Hits of either kind come out through OnHit.
 */
#include "engine/weapons/WeaponLauncher.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/WeaponCasts.h"

namespace engine {

namespace {

const std::string kApplyDamage = "ApplyDamage";

// A direction inside the cone of halfAngle degrees around forward, uniform over its cap.
Vector3 spreadDirection(const Quaternion& rot, float halfAngleDeg) {
    if (!(halfAngleDeg > 0)) return rot * Vector3::forward();
    constexpr float kDeg = 0.017453292519943295f;
    float cosMax = std::cos(halfAngleDeg * kDeg);
    // Equal steps of the cosine cover equal areas of the cap, which picking the angle itself would
    // not. For a half-angle of 60 degrees cosMax is 0.5, so c runs between 0.5 and 1.
    float c = 1 - Random::value() * (1 - cosMax);
    // Rounding can push 1 - c * c just below zero, which would make the root NaN.
    float s = std::sqrt(std::max(0.0f, 1 - c * c));
    float phi = Random::value() * 6.2831853f;
    return rot * Vector3{s * std::cos(phi), s * std::sin(phi), c};
}

} // namespace

WeaponLauncher::WeaponLauncher() {
    exposeField("Ammo", [this] { return Value(Ammo); });
    exposeField("AmmoMax", [this] { return Value(AmmoMax); });
    exposeField("canShoot", [this] { return Value(canShoot); });
    exposeField("enemyCanShoot", [this] { return Value(enemyCanShoot); });
    exposeField("ReloadingProcess", [this] { return Value(ReloadingProcess); });
    exposeField("WeaponType", [this] { return Value(WeaponType); });
    expose("InitFromGamePlay", [this](const Args&) { InitFromGamePlay(); });
}

void WeaponLauncher::InitFromGamePlay() {
    canShoot = true;
    if (Camera* cam = Camera::active()) aimCamera = cam;
}

GameObject& WeaponLauncher::shooter() const {
    if (GameObject* o = Owner.get()) return *o;
    return WeaponCasts::vehicleOf(gameObject());
}

bool WeaponLauncher::updateReload(double now) {
    if (!reloading_) return false;
    double end = reloadStart_ + static_cast<double>(ReloadTime);
    if (now >= end) {
        // The state is settled before OnReloaded, so a handler sees a full magazine and may call
        // Shoot or Reload.
        reloading_ = false;
        ReloadingProcess = 0;
        Ammo = AmmoMax;
        OnReloaded.raise();
        return false;
    }
    // With a ReloadTime of 2, half a second in leaves 1.5 / 2 = 0.75.
    ReloadingProcess = ReloadTime > 0 ? static_cast<float>((end - now) / ReloadTime) : 0.0f;
    return true;
}

void WeaponLauncher::Reload() {
    if (!Reloads || reloading_ || Ammo >= AmmoMax) return;
    reloading_ = true;
    reloadStart_ = Time::time();
    ReloadingProcess = 1;
    updateReload(reloadStart_); // a zero reload time completes at once
}

void WeaponLauncher::update() { updateReload(Time::time()); }

bool WeaponLauncher::Shoot() {
    if (!canShoot) return false;
    double now = Time::time();
    // Finishes a reload that is due by now, so a shot does not depend on update having run first
    // this frame.
    if (updateReload(now)) return false;
    if (now < nextShot_) return false;
    if (!InfinityAmmo && Ammo <= 0) {
        OnOutOfAmmo.raise();
        Reload();
        return false;
    }
    if (!InfinityAmmo) --Ammo;
    // Counted from this shot and not from the previous due time, so late frames are not made up
    // with extra shots.
    nextShot_ = now + static_cast<double>(FireRate);

    GameObject* m = muzzle.get();
    const Transform& t = m ? m->transform() : transform();
    // Position and rotation are copied before OnShot, so a handler that moves the muzzle does not
    // shift this shot.
    Vector3 origin = t.position();
    Quaternion rot = t.rotation();
    OnShot.raise(origin, rot);
    if (mode == Mode::HitScan)
        fireHitScan(origin, rot);
    else
        fireProjectile(origin, rot);
    // The last round starts the reload here, so calls made while it runs stop at the reload test
    // and do not raise OnOutOfAmmo.
    if (!InfinityAmmo && Ammo <= 0) Reload();
    return true;
}

void WeaponLauncher::fireHitScan(const Vector3& origin, const Quaternion& rot) {
    RaycastHit h;
    Vector3 dir = spreadDirection(rot, Spread);
    if (!WeaponCasts::cast(origin, dir, Range, 0, h, mask, triggers, &shooter())) return;
    WeaponHit hit{h.point, h.normal, h.gameObject, h.collider, Damage};
    // Taken before OnHit, whose handlers may destroy the struck object; the message is then left
    // out.
    Ref<GameObject> struck(h.gameObject);
    OnHit.raise(hit);
    if (sendDamageMessage && Damage != 0)
        if (GameObject* o = struck.get()) o->sendMessage(kApplyDamage, Value(Damage));
}

void WeaponLauncher::fireProjectile(const Vector3& origin, const Quaternion& rot) {
    if (!projectile.valid()) return;
    GameObject& me = shooter();
    Vector3 v = spreadDirection(rot, Spread) * launchSpeed;
    if (inheritOwnerVelocity)
        if (auto* rb = me.getComponent<Rigidbody>()) v += rb->velocity();
    GameObject& p = instantiate(projectile, origin, rot);
    if (auto* pr = p.getComponent<Projectile>()) {
        // Owner and velocity are set before OnProjectileLaunched, so its handlers can read or
        // change them.
        pr->launch(v, &me);
        // The projectile may outlive its launcher, so its hits are passed on only while the Ref
        // resolves.
        Ref<WeaponLauncher> self(this);
        pr->OnHit.add([self](const WeaponHit& hit) {
            if (WeaponLauncher* l = self.get()) l->OnHit.raise(hit);
        });
    } else if (auto* rb = p.getComponent<Rigidbody>()) {
        rb->setVelocity(v);
    }
    OnProjectileLaunched.raise(p);
}

} // namespace engine
