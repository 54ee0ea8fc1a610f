/*
 * Charges GroundDamage once per trigger entry, not for time spent in contact.
 */
#include "game/weapons/PlayerDamageManager.h"

#include "engine/physics/Collider.h"
#include "game/state/Tags.h"

void PlayerDamageManager::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag(Tags::Ground)) ApplyDamage(GroundDamage);
}
