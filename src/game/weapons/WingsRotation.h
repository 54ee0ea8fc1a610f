#pragma once
#include "engine/core/Component.h"

// Spins its object (a propeller) about its own z axis.
class WingsRotation : public engine::Component {
    DERBY_COMPONENT(WingsRotation)
public:
    float Speed = 720; // degrees per second

    void update() override;
};
