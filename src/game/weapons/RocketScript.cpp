/*
 * Drives a rigidbody at a fixed velocity and removes the object after a delay. The first update
 * schedules the removal, which first detaches the children so their particles can outlive the
 * rocket.
 */
#include "game/weapons/RocketScript.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"

using engine::GameObject;

void RocketScript::awake() {
    // Mirrors the object so that it faces left when flying left.
    if (velX < 0) {
        engine::Vector3 s = transform().localScale();
        s.x = -s.x;
        transform().setLocalScale(s);
    }
}

void RocketScript::start() { rb = getComponent<engine::Rigidbody>(); }

void RocketScript::update() {
    if (rb) rb->setVelocity({velX, velY, 0});
    // Scheduled once: a fresh schedule every frame would pile up one pending removal per frame.
    if (!scheduled_) {
        scheduled_ = true;
        invoke("destroyGameobject", lifeTime, [this] { destroyGameobject(); });
    }
}

void RocketScript::destroyGameobject() {
    // Copied first because setParent() below changes the child list being walked.
    std::vector<GameObject*> children;
    for (engine::Transform* c : transform().children()) children.push_back(&c->gameObject());
    for (GameObject* c : children) {
        if (auto* fx = c->getComponent<engine::ParticleSystem>()) fx->emitting = false;
        engine::destroy(*c, kTrailSeconds);
        // Must happen before the rocket is destroyed, or the trails would go with it.
        c->transform().setParent(nullptr, true);
    }
    engine::destroy(gameObject());
}
