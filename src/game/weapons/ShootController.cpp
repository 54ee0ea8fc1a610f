/*
 * Runs a mounted gun from the physics step. In automatic mode fixedUpdate() rebuilds the target
 * list, chooses a target, tests range and cone, turns the barrels and raises isTargeted; in manual
 * mode the button calls set that flag. Either way StartShoot() runs only while the flag is up and
 * the launcher permits it, keeps the cadence in waitTime, casts the ray and triggers damage, sound
 * and particles. After an automatic shot, TargetLost() lowers the flag again with a delay.
 */
#include "game/weapons/ShootController.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "game/state/Operations.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

using namespace engine;
using Op = Operations;

namespace {

constexpr float kConeSlackDegrees = 1e-3f;

// Deactivated objects count as dead even though the reference still resolves.
bool alive(const GameObject* o) { return o && o->activeInHierarchy(); }

// The shooter's hierarchy: the top of the tree the gun is mounted in.
const Transform& rootOf(const Transform& t) {
    const Transform* r = &t;
    while (r->parent()) r = r->parent();
    return *r;
}

bool inside(const Transform& t, const Transform& root) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// Returns a pointer into the list, valid until the list changes, or null when it is empty. The
// index relies on Random::range excluding its upper bound.
template <class T>
const T* pick(const std::vector<T>& list) {
    if (list.empty()) return nullptr;
    return &list[static_cast<size_t>(Random::range(0, static_cast<int>(list.size())))];
}

} // namespace

bool ShootController::isMetal(const std::string& tag) {
    return tag == Tags::Enemy || tag == Tags::Train || tag == Tags::Drum || tag == Tags::Player;
}

bool ShootController::isWood(const std::string& tag) { return tag == Tags::Wood || tag == Tags::Pickup; }

// Makes these methods and the flag reachable by name for callers that do not know this class.
ShootController::ShootController() {
    expose(Op::Shooting_Button_Down, [this](const Args&) { Shooting_Button_Down(); });
    expose(Op::Shooting_Button_Up, [this](const Args&) { Shooting_Button_Up(); });
    expose("EnemyDie", [this](const Args&) { EnemyDie(); });
    exposeField("isTargeted", [this] { return Value(isTargeted); });
}

void ShootController::findLauncher() {
    playerWeaponLauncher = engine::findObjectOfType<WeaponLauncher>();
}

void ShootController::start() { findLauncher(); }

bool ShootController::firePermitted() {
    // Opponents' guns start before the player's vehicle (and its launcher) exists, so an
    // empty reference is looked up again.
    if (!playerWeaponLauncher) findLauncher();
    const WeaponLauncher* launcher = playerWeaponLauncher.get();
    return !launcher || launcher->enemyCanShoot;
}

// shootAngle is measured to either side of the gun's forward axis, so 30 gives a cone 60 degrees
// wide.
bool ShootController::inRangeAndCone(const GameObject& target) const {
    const Vector3 to = target.transform().position() - transform().position();
    if (to.magnitude() > rang) return false;
    // A target on the cone's edge is inside; the slack only absorbs the angle's rounding.
    return Vector3::angle(to, transform().forward()) <= shootAngle + kConeSlackDegrees;
}

// The last listed target in range wins, not the nearest. With none in range the previous
// currentTarget is returned, and fixedUpdate() still puts it through its alive and range tests.
GameObject* ShootController::CheckEnemyDistance() {
    const Vector3 here = transform().position();
    for (const ObjRef& t : targets)
        if (GameObject* o = t.get(); o && Vector3::distance(o->transform().position(), here) <= rang)
            currentTarget = o;
    return currentTarget.get();
}

void ShootController::fixedUpdate() {
    if (AutoShootingMode) {
        targets.clear();
        for (GameObject* o : findAllWithTag(IsThisNPC ? Tags::Player : Tags::Enemy)) targets.emplace_back(o);
        selectedTarget = CheckEnemyDistance();
        GameObject* sel = selectedTarget.get();
        if (!alive(sel)) selectedTarget.reset();
        if (GameObject* s = selectedTarget.get()) {
            if (inRangeAndCone(*s)) {
                isTargeted = true;
                if (!RotationObjects.empty()) GunsRotation();
            } else {
                // A target in range but outside the cone is dropped without starting the return to
                // rest, so the barrels hold their pose.
                selectedTarget.reset();
            }
        } else if (!defaultRotation) {
            DefaultGunRoation();
        }
    }
    if (isTargeted && firePermitted()) StartShoot();
}

// Lowering defaultRotation here is what lets DefaultGunRoation() run again once the target is
// gone.
void ShootController::GunsRotation() {
    GameObject* target = selectedTarget.get();
    if (!target) return;
    defaultRotation = false;
    const Vector3 aim = target->transform().position();
    // A fraction of the remaining angle, not a fixed speed: 0.5 with a 0.02 s step gives 0.01, so
    // a barrel 90 degrees off turns 0.9 degrees first and less on later steps.
    const float t = rotationSpeed * Time::fixedDeltaTime();
    auto turn = [&](GameObject* o) {
        if (!o) return;
        const Vector3 dir = aim - o->transform().position();
        // Too short a direction gives no usable heading.
        if (dir.sqrMagnitude() < 1e-8f) return;
        o->transform().setRotation(Quaternion::slerp(o->transform().rotation(), Quaternion::lookRotation(dir), t));
    };
    for (const ObjRef& r : RotationObjects) turn(r.get());
    // The muzzle turns as well because shotRay() fires along its forward axis.
    turn(bulletSpwanPoint.get());
}

void ShootController::DefaultGunRoation() {
    const float t = Time::fixedDeltaTime();
    for (const ObjRef& r : RotationObjects) {
        if (GameObject* m = bulletSpwanPoint.get())
            m->transform().setRotation(Quaternion::slerp(m->transform().rotation(), Quaternion::identity(), t));
        GameObject* o = r.get();
        if (!o) continue;
        o->transform().setRotation(Quaternion::slerp(o->transform().rotation(), Quaternion::identity(), t));
        // Stops further calls from fixedUpdate() until a target is aimed at again.
        if (Quaternion::angle(o->transform().rotation(), Quaternion::identity()) < 1e-3f) defaultRotation = true;
    }
}

GameObject* ShootController::firstHit(const Transform& from, float range, LayerMask mask, const Transform& shooter,
                                      Vector3* point) {
    // Everything under the topmost ancestor counts as the shooter, so vehicles placed under one
    // common parent could not hit each other.
    const Transform& self = rootOf(shooter);
    // Filled in before the cast, so a miss still gives the tracer an end point: range 100 puts it
    // 100 units ahead.
    if (point) *point = from.position() + from.forward() * range;
    // Triggers (push fields, pick-up volumes) are not solid: a shot passes through them.
    for (const RaycastHit& h : Physics::raycastAll(from.position(), from.forward(), range, mask, QueryTriggers::Ignore)) {
        GameObject* o = h.gameObject;
        if (o && !inside(o->transform(), self)) {
            if (point) *point = h.point;
            return o;
        }
    }
    return nullptr;
}

GameObject* ShootController::shotRay(Vector3* point) const {
    const GameObject* muzzle = bulletSpwanPoint.get();
    return firstHit(muzzle ? muzzle->transform() : transform(), rang, shotLayers, transform(), point);
}

// FiringSpeed is the seconds between shots, so a larger value fires more slowly. At 0.5 with a
// 0.125 s step, four calls build waitTime from 0 to 0.5 and the fifth fires.
void ShootController::StartShoot() {
    if (waitTime >= FiringSpeed) {
        Vector3 end;
        if (GameObject* hit = shotRay(&end)) {
            // Taken before Damage(), so the effects go by the tag the object had when struck. The
            // object itself is used afterwards too, so Damage() must not free it at once.
            const std::string tag = hit->tag();
            if (tag == Tags::Enemy || tag == Tags::Player) {
                if (auto* health = hit->getComponent<HealthScript>()) health->Damage(damahevalue);
                // Makes CheckEnemyDistance() choose afresh instead of falling back on this
                // vehicle.
                currentTarget.reset();
            }
            HitSoundCreater(tag, *hit);
            HitParticalsInstentiater(tag, end, hit->transform().rotation());
        }
        if (ParticleSystem* t = tracer.get()) {
            const GameObject* muzzle = bulletSpwanPoint.get();
            t->emitStreak((muzzle ? muzzle->transform() : transform()).position(), end, t->lifetime);
        }
        ShootSoundCreater();
        for (auto& fx : muzzleFlash)
            if (ParticleSystem* p = fx.get()) p->burst += 6;
        if (AutoShootingMode) startRoutine(TargetLost());
        waitTime = 0;
    }
    // Advances only while the gun is allowed to fire; a pause in shooting keeps the time already
    // built up.
    waitTime += Time::fixedDeltaTime();
}

// Each automatic shot starts its own timer, so at two shots a second about four overlap. Whenever
// one lowers the flag, fixedUpdate() raises it again on its next step if a target still qualifies.
Routine ShootController::TargetLost() {
    co_await waitSeconds(kTargetLostSeconds);
    isTargeted = false;
}

void ShootController::ShootSoundCreater() {
    if (!machineGunSound) return;
    // Each shot gets its own short-lived object, so a new shot does not cut off the previous one,
    // and parenting it to the gun keeps the sound moving with the vehicle.
    GameObject& o = GameObject::create("ShootAudioObject", &transform());
    o.transform().setLocalPosition({});
    auto& s = o.addComponent<AudioSource>();
    s.volume = Random::range(shootMinVolume, shootMaxVolume);
    s.pitch = Random::range(shootMinSoundPitch, shootMaxSoundPitch);
    s.spatialBlend = 1;
    s.maxDistance = 50;
    s.clip = machineGunSound;
    s.play();
    destroy(o, 1.5f);
}

void ShootController::HitSoundCreater(const std::string& tag, GameObject& parent) {
    // An empty metal or wood list gives silence, not the concrete sound.
    const Clip* clip = isMetal(tag) ? pick(MatelHitSound) : isWood(tag) ? pick(WoodHitSound) : &ConcreteHitSound;
    if (!clip || !*clip) return;
    GameObject& o = GameObject::create("HitAudioObject", &parent.transform());
    auto& s = o.addComponent<AudioSource>();
    s.volume = Random::range(0.3f, 0.5f);
    s.pitch = Random::range(0.7f, 1.0f);
    s.spatialBlend = 0;
    s.maxDistance = 60;
    s.clip = *clip;
    s.play();
    // Also limits how much of the clip is heard to 0.3 seconds.
    destroy(o, 0.3f);
}

void ShootController::HitParticalsInstentiater(const std::string& tag, const Vector3& position,
                                               const Quaternion& orientation) {
    // Wood has its own sounds but shares the concrete particles.
    const Prefab& fx = isMetal(tag) ? MatelSpark : ConcreteParticals;
    if (!fx.valid()) return;
    destroy(instantiate(fx, position, orientation), 2.0f);
}

void ShootController::onDisable() {
    if (GameObject* g = GunGameObjectForDisable.get()) g->setActive(false);
}
