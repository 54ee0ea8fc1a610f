#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace engine {

// The on-screen driving controls for touch screens: pedals and steering as canvas buttons
// that act while a finger holds them. The player's driver reads these values next to the
// keyboard and the gamepad.
class TouchDrivingControls : public Component {
    DERBY_COMPONENT(TouchDrivingControls)
public:
    Ref<Button> gasButton, brakeButton, leftButton, rightButton, boostButton;

    float gas() const { return held(gasButton) ? 1.0f : 0.0f; }
    float brake() const { return held(brakeButton) ? 1.0f : 0.0f; }
    float steer() const { return (held(rightButton) ? 1.0f : 0.0f) - (held(leftButton) ? 1.0f : 0.0f); }
    bool boost() const { return held(boostButton); }

private:
    static bool held(const Ref<Button>& b) { return b && b->held() && b->gameObject().activeInHierarchy(); }
};

} // namespace engine
