#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

// Keeps its object (a camera on a plane) facing `CameraTaget`.
class PlaneCameraTargetView : public engine::Component {
    DERBY_COMPONENT(PlaneCameraTargetView)
public:
    engine::Ref<engine::GameObject> CameraTaget;

    void update() override;
};
