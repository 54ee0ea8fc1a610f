#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace engine {

// On the garage camera: circles the target at a fixed distance, looking at its pivot.
// yawInput and pitchInput (-1..1, set by the menu's drag or keys) turn it; after
// autoRotateDelay seconds without input it turns by itself. Runs on unscaled time so a
// paused menu still turns.
class OrbitCamera : public Component {
    DERBY_COMPONENT(OrbitCamera)
public:
    Ref<GameObject> target;
    float distance = 7;
    float lookHeight = 0.8f;
    float yaw = 0;    // degrees; 0 looks along +Z from behind the target
    float pitch = 15; // degrees above the horizon
    float minPitch = -5, maxPitch = 70;
    float yawInput = 0, pitchInput = 0;
    float turnSpeed = 120;      // degrees per second at full input
    float autoRotateSpeed = 12; // degrees per second; 0 turns it off
    float autoRotateDelay = 2;  // seconds

    Vector3 pivot() const;
    void lateUpdate() override;

private:
    float idle_ = 0;
};

} // namespace engine
