#pragma once
#include "engine/core/Engine.h"

// On the gameplay camera: points its follow camera at the player's vehicle, which the level
// loader creates after the camera exists.
class CameraFollowsPlayer : public engine::Component {
    DERBY_COMPONENT(CameraFollowsPlayer)
public:
    void update() override;
};
