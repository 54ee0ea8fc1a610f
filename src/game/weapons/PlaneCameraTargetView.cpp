/*
 * Re-aims the object on each update, keeping its last rotation when the target is missing or
 * practically at the same position.
 */
#include "game/weapons/PlaneCameraTargetView.h"

#include "engine/core/Engine.h"

void PlaneCameraTargetView::update() {
    engine::GameObject* t = CameraTaget.get();
    if (!t) return;
    const engine::Vector3 d = t->transform().position() - transform().position();
    if (d.sqrMagnitude() > 1e-8f) transform().setRotation(engine::Quaternion::lookRotation(d));
}
