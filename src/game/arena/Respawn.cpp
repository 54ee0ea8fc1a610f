/*
 * Moves whatever enters the trigger to the position of RespawnNode; with no node set, nothing
 * moves and nothing is counted.
 */
#include "game/arena/Respawn.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

Respawn::Respawn() {
    exposeField("respawns", [this] { return engine::Value(respawns); });
}

void Respawn::onTriggerEnter(engine::Collider& other) {
    engine::GameObject* node = RespawnNode.get();
    if (!node) return;
    engine::Rigidbody* body = other.attachedRigidbody();
    engine::GameObject& target = body ? body->gameObject() : other.gameObject();
    // Only the position is written; the node's rotation is not used.
    target.transform().setPosition(node->transform().position());
    ++respawns;
}
