/*
 * Shows an effect object when the trigger volume meets an opponent or a fence, then hides it
 * through a timed routine that can also be started by name.
 */
#include "game/vehicles/HitColliderEffect.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/state/Tags.h"

HitColliderEffect::HitColliderEffect() {
    expose("DisableObject", [this](const engine::Args&) { DisableObject(); });
}

void HitColliderEffect::start() {
    if (engine::GameObject* e = HitEffect.get()) e->setActive(false);
}

void HitColliderEffect::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& o = other.gameObject();
    // Other tags neither show the effect nor start the timer.
    if (!o.compareTag(Tags::Enemy) && !o.compareTag(Tags::Fence)) return;
    if (engine::GameObject* e = HitEffect.get()) e->setActive(true);
    DisableObject();
}

void HitColliderEffect::DisableObject() { startRoutine(hideLater()); }

engine::Routine HitColliderEffect::hideLater() {
    co_await engine::waitSeconds(kShowSeconds);
    if (engine::GameObject* e = HitEffect.get()) e->setActive(false);
}
