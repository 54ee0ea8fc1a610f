/*
 * Searches on a timer and launches in the same update when the search succeeds. update refills
 * targets, CheckEnemyDistance picks one, and isTargeted carries the result to LaunchMissile. The
 * chosen target only decides whether to fire; it is not handed to the missile. playerActive can be
 * changed through the exposed setter and holds back the search while false.
 */
#include "game/weapons/MissileSystem.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/RocketSound.h"
#include "game/weapons/RocketController.h"

using engine::GameObject;
using engine::Value;

MissileSystem::MissileSystem() {
    exposeField("playerActive", [this] { return Value(playerActive); });
    expose("set:playerActive", [this](const engine::Args& a) {
        if (!a.empty()) playerActive = a[0].asBool();
    });
}

float MissileSystem::distanceTo(const GameObject& o) const {
    return engine::Vector3::distance(o.transform().position(), transform().position());
}

GameObject* MissileSystem::CheckEnemyDistance() {
    for (const ObjRef& t : targets)
        if (GameObject* o = t.get())
            if (distanceTo(*o) >= distance) currentTarget = o; // the last far enough wins
    return currentTarget.get();
}

void MissileSystem::update() {
    if (waitTime > launchTime && playerActive) {
        targets.clear();
        for (GameObject* o : engine::findAllWithTag(targetTag)) targets.emplace_back(o);
        selectedTarget = CheckEnemyDistance();
        if (GameObject* s = selectedTarget.get()) {
            // currentTarget outlives the search that set it, so the pick may have come nearer than
            // distance since and is measured again.
            if (distanceTo(*s) >= distance) isTargeted = true;
            else selectedTarget = nullptr;
        }
        waitTime = 0;
    }
    // Counts on while playerActive is false, so a launcher held back longer than launchTime
    // searches in the first update after the flag returns.
    waitTime += engine::Time::deltaTime();
    if (isTargeted) {
        LaunchMissile();
        isTargeted = false;
        selectedTarget = nullptr;
    }
}

GameObject* MissileSystem::LaunchMissile() {
    if (!missile.valid()) return nullptr;
    GameObject& m = engine::instantiate(missile, transform().position(), transform().rotation());
    Sound = engine::findObjectOfType<RocketSound>();
    if (auto* flight = m.getComponent<RocketController>()) {
        flight->Sound = Sound;
        // The launcher's own vehicle is never the missile's first contact.
        if (auto* body = gameObject().getComponentInParent<engine::Rigidbody>()) flight->owner = &body->gameObject();
    }
    if (RocketSound* s = Sound.get()) s->RocketLaunchSoundPlay();
    return &m;
}
