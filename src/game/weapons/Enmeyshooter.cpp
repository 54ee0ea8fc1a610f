/*
 * Aims in the physics step and shoots later through a delayed call. fixedUpdate has
 * CheckEnemyDistance refresh the target, turns to it and schedules StartShoot, which traces from
 * the muzzle and damages the player it meets. Both halves share isTargeted and currentTarget; a
 * hit clears them until a later step sets them again.
 */
#include "game/weapons/Enmeyshooter.h"

#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/ShootController.h"

using namespace engine;

Enmeyshooter::Enmeyshooter() {
    expose("ZombieDie", [this](const Args&) { ZombieDie(); });
}

void Enmeyshooter::start() {
    audioPlayer = getComponent<AudioSource>();
    targets.clear();
    for (GameObject* p : findAllWithTag(Tags::Player)) targets.emplace_back(p);
}

GameObject* Enmeyshooter::CheckEnemyDistance() {
    const Vector3 here = transform().position();
    for (const ObjRef& t : targets) {
        GameObject* o = t.get();
        if (!o) continue;
        // The last live entry decides isTargeted, while currentTarget keeps the last one in range:
        // with players at 10 and then 50 and rang 30, the first stays current though isTargeted
        // ends false.
        if (Vector3::distance(o->transform().position(), here) <= rang) {
            isTargeted = true;
            currentTarget = o;
        } else {
            isTargeted = false;
        }
    }
    return currentTarget.get();
}

void Enmeyshooter::fixedUpdate() {
    CheckEnemyDistance();
    GameObject* t = currentTarget.get();
    if (!t || !t->activeInHierarchy()) return;
    const Vector3 to = t->transform().position() - transform().position();
    // currentTarget may date from an earlier step and have left the range since.
    if (to.magnitude() > rang) return;
    isTargeted = true;
    if (to.sqrMagnitude() > 1e-8f) transform().setRotation(Quaternion::lookRotation(to));
    invoke("StartShoot", kShotDelay, [this] { StartShoot(); });
}

void Enmeyshooter::StartShoot() {
    if (!isTargeted) return;
    if (ParticleSystem* fx = fireEffect.get()) fx->gameObject().setActive(true);
    const GameObject* muzzle = bulletSpwanPoint.get();
    const Transform& from = muzzle ? muzzle->transform() : transform();
    GameObject* hit = ShootController::firstHit(from, rang, kAllLayers, transform());
    if (!hit || !hit->compareTag(Tags::Player)) return;
    isTargeted = false;
    if (auto* health = hit->getComponent<HealthScript>()) health->Damage(damahevalue);
    if (AudioSource* a = audioPlayer.get(); a && !a->isPlaying()) a->playOneShot(machineGunSound);
    if (ParticleSystem* fx = fireEffect.get()) fx->burst += 6;
    currentTarget.reset();
}
