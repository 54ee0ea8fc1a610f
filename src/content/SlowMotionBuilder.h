#pragma once
#include "content/VehicleData.h"

namespace engine {
class GameObject;
}

// A vehicle's slow-motion camera: a holder at the car's centre kept at the world's orientation
// (so the wreck may tumble under it), the camera on it above and behind at a corner, looking at
// the car, hidden until the car is destroyed, drawn over the match camera by its depth.
struct SlowMotionBuilder {
    static constexpr float kCameraDepth = 10; // above the match and cut-scene cameras
    static void equip(engine::GameObject& car, const VehicleData& data);
};
