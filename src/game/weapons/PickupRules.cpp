/*
 * Tests the tag on the collider's own object, but looks for the wreck flag on the object holding
 * its rigidbody, since a collider may sit on a child part.
 */
#include "game/weapons/PickupRules.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

bool PickupRules::isPlayer(const engine::Collider& other) {
    const engine::GameObject& obj = other.gameObject();
    if (!obj.compareTag(Tags::Player)) return false;
    const engine::Rigidbody* body = other.attachedRigidbody();
    const engine::GameObject& car = body ? body->gameObject() : obj;
    const HealthScript* health = car.getComponent<HealthScript>();
    return !(health && health->wreck);
}
