#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

// The menu camera: follows one of the showcase targets from behind and above, easing its yaw
// and height, and moves on to the next target every targetSwitchTime seconds. The targets are
// borrowed scene objects; a frame whose target is missing leaves the camera where it is.
class SmoothFollowMainMenu : public engine::Component {
    DERBY_COMPONENT(SmoothFollowMainMenu)
public:
    std::vector<engine::Ref<engine::GameObject>> target;
    float distance = 20;
    float height = 12;
    float heightDamping = 2;
    float rotationDamping = 3;
    int targetIndex = 0;
    float targetSwitchTime = 5;
    float switchTime = 0;
    engine::Ref<engine::GameObject> extraTarget;

    SmoothFollowMainMenu();

    // Puts extraTarget in the first slot; the cycling goes on over the changed list.
    void switchTarget();

    void update() override;
    void lateUpdate() override;
};
