#pragma once
#include "engine/core/Component.h"

// Asks the platform for a high frame rate once its scene starts (the display may still cap it).
class framerate : public engine::Component {
    DERBY_COMPONENT(framerate)
public:
    static constexpr int kTargetFrameRate = 600;

    void start() override;
};
