/*
 * Passes a fixed damage value to the HealthScript on its own object when something tagged fhood
 * hits it.
 */
#include "game/vehicles/partsdamage.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

void partsdamage::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject().compareTag(Tags::fhood)) return;
    if (auto* health = getComponent<HealthScript>()) health->Damage(damaage_value);
}
