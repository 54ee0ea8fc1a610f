/*
 * Locks a dropped flag bundle for its first seconds, then hands its flags to the player who drives
 * in. The first update switches the colliders off and starts the wait, after which they come back
 * on and the count is shown again. The car that drops the bundle sets the count and calls the same
 * setup right after creating it.
 */
#include "game/match/FlagDroper.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/render/TextMesh.h"
#include "game/match/FlagModeScript.h"
#include "game/weapons/PickupRules.h"

FlagDroper::FlagDroper() {
    expose("OnInit", [this](const engine::Args&) { OnInit(); });
    exposeField("totalFlagCount", [this] { return engine::Value(totalFlagCount); });
    exposeField("start", [this] { return engine::Value(start); });
}

void FlagDroper::setCollider(bool on) {
    for (engine::Collider* c : gameObject().getComponents<engine::Collider>()) c->setEnabled(on);
}

void FlagDroper::OnInit() {
    setCollider(true);
    if (engine::TextMesh* t = textFlag.get()) t->setText(std::to_string(totalFlagCount));
}

void FlagDroper::update() {
    if (begun_) return;
    begun_ = true;
    // That early setup call has already switched the colliders on; until this runs, only the unset
    // start flag refuses an entry.
    setCollider(false);
    startRoutine(unlockLater());
}

engine::Routine FlagDroper::unlockLater() {
    co_await engine::waitSeconds(kLockSeconds);
    OnInit();
    start = true;
}

void FlagDroper::onTriggerEnter(engine::Collider& other) {
    // The player's car enters with each of its colliders; the bundle goes to the first.
    if (taken_ || !start || !PickupRules::isPlayer(other)) return;
    FlagModeScript* flags = other.gameObject().getComponentInParent<FlagModeScript>();
    if (!flags) return;
    // Set before the hand-over, so another collider entering before the object is gone adds
    // nothing.
    taken_ = true;
    flags->FlagAdd(totalFlagCount);
    engine::destroy(gameObject());
}
