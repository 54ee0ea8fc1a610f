#pragma once
#include "engine/core/Component.h"
#include "engine/core/Vector3.h"

// Spins its object about the world vertical at 100 degrees a second, keeping its tilt.
class Rotate : public engine::Component {
    DERBY_COMPONENT(Rotate)
public:
    static constexpr float kDegreesPerSecond = 100;

    engine::Vector3 angle; // world Euler angles, taken at start; y grows without wrapping

    void start() override;
    void update() override;
};
