#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

// Flies its object in a straight line toward `targetPoint`, stopping there.
class PlaneMovement : public engine::Component {
    DERBY_COMPONENT(PlaneMovement)
public:
    engine::Ref<engine::GameObject> targetPoint;
    int speed = 0; // units per second

    void update() override;
};
