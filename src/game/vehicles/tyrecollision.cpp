/*
 * Answers a hit by a player or enemy with two impulses of the same size, one on the tyre and one
 * on the other body. As impulses they are divided by mass: a force of 3 changes a 1.5 kg body's
 * speed by 2 m/s.
 */
#include "game/vehicles/tyrecollision.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/state/Tags.h"

void tyrecollision::start() { rb = getComponent<engine::Rigidbody>(); }

void tyrecollision::onCollisionEnter(const engine::Collision& collision) {
    const engine::GameObject& other = collision.gameObject();
    if (!other.compareTag(Tags::Player) && !other.compareTag(Tags::Enemy)) return;
    if (engine::Rigidbody* own = rb.get()) own->addForce(engine::Vector3::up() * force, engine::ForceMode::Impulse);
    if (engine::Rigidbody* hit = collision.rigidbody())
        hit->addForce(engine::Vector3::back() * force, engine::ForceMode::Impulse);
}
