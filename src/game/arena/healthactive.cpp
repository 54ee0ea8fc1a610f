/*
 * Restores a damaged player vehicle to its starting health on contact, then reports the change,
 * plays the sound and deactivates the pick-up.
 */
#include "game/arena/healthactive.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/match/MatchEvents.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

healthactive::healthactive() {
    exposeField("taken", [this] { return engine::Value(taken); });
}

void healthactive::onTriggerEnter(engine::Collider& other) {
    if (taken || !other.gameObject().compareTag(Tags::Player)) return;
    // The tag is tested on the touching collider's own object, but the health may sit on a parent,
    // so it is searched for upwards.
    auto* h = other.gameObject().getComponentInParent<HealthScript>();
    // A destroyed car is not brought back to health.
    if (!h || h->wreck || h->currentHealth < 0 || h->currentHealth >= h->startingHealth) return;
    h->currentHealth = h->startingHealth;
    if (MatchEvents* match = MatchEvents::of(h->Menu.get())) match->playerHealthChanged(1);
    if (engine::AudioSource* s = power_sound.get()) s->play();
    taken = true;
    gameObject().setActive(false);
}
