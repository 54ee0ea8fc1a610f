/*
 * Accumulates yaw in its own copy of the angles, so each update overwrites rotation set elsewhere.
 */
#include "game/utilities/Rotate.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void Rotate::start() { angle = transform().eulerAngles(); }

void Rotate::update() {
    angle.y += engine::Time::deltaTime() * kDegreesPerSecond;
    transform().setEulerAngles(angle);
}
