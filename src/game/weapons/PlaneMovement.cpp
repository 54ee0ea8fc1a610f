/*
 * Advances the object by speed times frame time, without overshooting its target.
 */
#include "game/weapons/PlaneMovement.h"

#include "engine/core/Engine.h"

void PlaneMovement::update() {
    engine::GameObject* t = targetPoint.get();
    if (!t || speed <= 0) return;
    const engine::Vector3 to = t->transform().position() - transform().position();
    const float step = static_cast<float>(speed) * engine::Time::deltaTime();
    const float d = to.magnitude();
    // Covers d == 0 too, so the division never sees zero.
    transform().setPosition(d <= step ? t->transform().position() : transform().position() + to * (step / d));
}
