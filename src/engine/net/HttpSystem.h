#pragma once
#include "engine/core/EngineSystem.h"

namespace engine {

// Hands finished downloads back to their callbacks once a frame, on the main thread.
class HttpSystem : public EngineSystem {
public:
    void lateFrame(float) override;
};

} // namespace engine
