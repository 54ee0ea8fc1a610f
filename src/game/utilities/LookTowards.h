#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

// A billboard: keeps its object turned to the main camera, looking for the camera again
// whenever it is gone.
class LookTowards : public engine::Component {
    DERBY_COMPONENT(LookTowards)
public:
    engine::Ref<engine::GameObject> player; // the object tagged "MainCamera"

    void start() override;
    void update() override;
};
