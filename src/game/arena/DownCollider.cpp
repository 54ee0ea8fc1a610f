#include "game/arena/DownCollider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/match/MatchEvents.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"

DownCollider::DownCollider() {
    exposeField("hits", [this] { return engine::Value(hits); });
}

void DownCollider::start() { Gp = MatchEvents::findHud(); }

void DownCollider::strike(engine::Collider& other, bool staying) {
    // A sensor volume of the car (its push field reaches metres ahead of the nose) is not the
    // car: only a solid part coming in is the car driving in.
    if (other.isTrigger()) return;
    // The vehicle is the parent of its collider; a collider on a root is no vehicle part.
    engine::Transform* parent = other.transform().parent();
    if (!parent) return;
    engine::GameObject& vehicle = parent->gameObject();
    if (!vehicle.compareTag(Tags::Player) && !vehicle.compareTag(Tags::Enemy)) return;
    auto* health = vehicle.getComponent<HealthScript>();
    if (!health) return;
    // Once destroyed, staying changes nothing: the destruction steps must not repeat.
    if (staying && (health->currentHealth < 0 || health->wreck)) return;
    ++hits;
    health->Damage(kDamage);
}

void DownCollider::onTriggerEnter(engine::Collider& other) { strike(other, false); }

void DownCollider::onTriggerStay(engine::Collider& other) { strike(other, true); }
