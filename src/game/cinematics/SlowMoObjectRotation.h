#pragma once
#include "engine/core/Component.h"

// Keeps its object at the world's own orientation while its parent tumbles (the holder of a
// vehicle's slow-motion camera, so the camera frames the wreck steadily).
class SlowMoObjectRotation : public engine::Component {
    DERBY_COMPONENT(SlowMoObjectRotation)
public:
    void lateUpdate() override;
};
