#pragma once
#include <string>

#include "engine/core/EngineSystem.h"

namespace engine {

// Settings of the running scene that the renderer reads each frame. The game sets them
// without knowing whether anything draws (headless has no renderer). They belong to the
// scene: the first setting adds them to the current runtime, and a scene load puts them
// back to the defaults.
class RenderSettings : public EngineSystem {
public:
    static constexpr const char* kDefaultSky = "day";

    // "day" or "night"; RenderSystem refuses anything else with a warning and keeps its sky.
    static void setSky(const std::string& name);
    // The current runtime's sky; the default when none was set in this scene.
    static std::string sky();

    void sceneUnloading() override { sky_ = kDefaultSky; }

private:
    std::string sky_ = kDefaultSky;
};

} // namespace engine
