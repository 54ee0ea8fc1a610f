#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace engine {

// A view into the scene looking along its object's +Z. The enabled camera on an active
// object with the highest depth draws, so cameras switch by activation.
class Camera : public Component {
    DERBY_COMPONENT(Camera)
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    Color clearColor{0.19f, 0.3f, 0.47f, 1};
    bool clearWithSky = true; // false: plain clearColor
    float depth = 0;

    // The camera that draws now, or null.
    static Camera* active();
};

} // namespace engine
