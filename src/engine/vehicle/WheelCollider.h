#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace engine {

class Transform;

// One wheel of a VehicleController, on its own child object of the vehicle: the object's
// local position is the wheel's suspension mount. The controller reads these settings when
// it builds its wheels and writes the readings back every physics step.
class WheelCollider : public Component {
    DERBY_COMPONENT(WheelCollider)
public:
    float radius = 0.4f;
    float suspensionDistance = 0.3f; // rest travel, metres
    float suspensionStiffness = 30.0f;
    float dampingCompression = 2.3f;
    float dampingRelaxation = 4.4f;
    float frictionSlip = 2.0f;
    float rollInfluence = 0.1f; // lower keeps the car from tipping in corners
    bool steer = false;
    bool power = false;
    bool handbrake = false;
    // The visual that turns and steers with the wheel (optional).
    Ref<GameObject> wheelModel;

    // Readings, refreshed every physics step.
    bool isGrounded = false;
    float rpm = 0;
    float steerAngle = 0; // degrees, positive to the right
    float skid = 0;       // 0 rolling .. 1 sliding
    // Where the wheel's ray met the ground, world space (kept from the last contact).
    Vector3 contactPoint{};
    Vector3 contactNormal{0, 1, 0};
};

} // namespace engine
