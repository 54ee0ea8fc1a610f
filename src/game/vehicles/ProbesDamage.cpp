/*
 * Turns a vehicle's contact with a prop into damage, a drum's explosion, a sound and a delayed
 * removal. onCollisionEnter does the immediate effects and starts removeLater, which waits before
 * destroying the prop. Contacts with anything tagged neither player nor enemy end at the first
 * check and change nothing.
 */
#include "game/vehicles/ProbesDamage.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collision.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

void ProbesDamage::onCollisionEnter(const engine::Collision& collision) {
    engine::GameObject& other = collision.gameObject();
    const bool player = other.compareTag(Tags::Player);
    if (!player && !other.compareTag(Tags::Enemy)) return;
    isCollision = true;
    if (player)
        if (auto* health = other.getComponent<HealthScript>()) health->Damage(damage);
    // The explosion object is switched on in place of the oil object; either reference may be
    // empty and is then skipped.
    if (gameObject().compareTag(Tags::Drum)) {
        if (engine::GameObject* e = Explosion.get()) e->setActive(true);
        if (engine::GameObject* o = oil_object.get()) o->setActive(false);
    }
    startRoutine(removeLater());
    if (auto* source = getComponent<engine::AudioSource>()) source->play();
}

engine::Routine ProbesDamage::removeLater() {
    co_await engine::waitSeconds(kRemoveSeconds);
    isCollision = false;
    engine::destroy(gameObject());
}
