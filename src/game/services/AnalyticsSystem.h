#pragma once
#include "engine/core/EngineSystem.h"

// Gives the analytics uploader its turn once a frame, on a real-time clock so a paused game
// (time scale 0) still sends.
class AnalyticsSystem : public engine::EngineSystem {
public:
    void lateFrame(float) override;
};
