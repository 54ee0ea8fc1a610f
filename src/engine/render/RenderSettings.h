#pragma once
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Vector3.h"
#include "engine/ui/Color.h"

namespace engine {

// Settings of the running scene that the renderer reads each frame. The game sets them
// without knowing whether anything draws (headless has no renderer). They belong to the
// scene: the first setting adds them to the current runtime, and a scene load puts them
// back to the defaults.
class RenderSettings : public EngineSystem {
public:
    static constexpr const char* kDefaultSky = "day";
    static constexpr size_t kMaxPointLights = 8;

    struct PointLight {
        Vector3 position;
        Color color; // rgb times a: a is the strength (1 plain)
        float range = 10; // metres; the light fades to nothing there
    };

    // "day", "dusk" or "night"; RenderSystem refuses anything else with a warning and keeps
    // its sky.
    static void setSky(const std::string& name);
    // The current runtime's sky; the default when none was set in this scene.
    static std::string sky();

    // A lamp of the scene (a light mast at night), drawn from quality 1. False, and nothing
    // added, once the scene has kMaxPointLights or for a range not above zero.
    static bool addPointLight(const Vector3& position, const Color& color, float range);
    static void clearPointLights();
    // The current runtime's lamps, in the order added; none without settings.
    static const std::vector<PointLight>& pointLights();

    void sceneUnloading() override {
        sky_ = kDefaultSky;
        lights_.clear();
    }

private:
    static RenderSettings* current(bool create);
    std::string sky_ = kDefaultSky;
    std::vector<PointLight> lights_;
};

} // namespace engine
