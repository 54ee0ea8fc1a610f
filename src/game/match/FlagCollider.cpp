#include "game/match/FlagCollider.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/FlagModeScript.h"
#include "game/match/FlagsActiveDeactive.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

engine::GameObject& FlagCollider::vehicleOf(const engine::Collider& other) {
    const engine::Rigidbody* body = other.attachedRigidbody();
    return body ? body->gameObject() : other.gameObject();
}

void FlagCollider::onTriggerEnter(engine::Collider& other) {
    // Hidden as soon as it is taken: later entries of the same step find it gone.
    // The body drives through, not the push field it carries ahead of it.
    if (!gameObject().activeInHierarchy() || other.isTrigger()) return;
    engine::GameObject& car = vehicleOf(other);
    if (!car.compareTag(Tags::Player) && !car.compareTag(Tags::Enemy)) return;
    // A wreck rolling on is no driver, and its record already went to its bundle.
    if (const HealthScript* h = car.getComponent<HealthScript>(); h && h->wreck) return;
    FlagModeScript* flags = car.getComponent<FlagModeScript>();
    if (!flags) return;
    flags->FlagAdd(1);
    if (FlagsActiveDeactive* spawner = flagsActive.get()) spawner->NextFlagActive();
    if (engine::AudioSource* s = sound.get()) s->play();
    gameObject().setActive(false);
}
