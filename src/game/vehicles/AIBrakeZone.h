#pragma once
#include "engine/core/Component.h"

// Sits on a trigger collider: an AI car inside it holds its speed near targetSpeed (km/h).
class AIBrakeZone : public engine::Component {
    DERBY_COMPONENT(AIBrakeZone)
public:
    float targetSpeed = 50;

    AIBrakeZone();
};
