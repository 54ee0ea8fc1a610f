/*
 * Adds a local z turn each frame: 720 at 0.02 s gives 14.4 degrees.
 */
#include "game/weapons/WingsRotation.h"

#include "engine/core/Engine.h"

void WingsRotation::update() {
    transform().setLocalRotation(transform().localRotation() *
                                 engine::Quaternion::euler(0, 0, Speed * engine::Time::deltaTime()));
}
