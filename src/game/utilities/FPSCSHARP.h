#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

// A diagnostic text on its own object: the quality level and the real frame rate averaged
// over the last half second of game time, e.g. "Q2FPS = 59.50".
class FPSCSHARP : public engine::Component {
    DERBY_COMPONENT(FPSCSHARP)
public:
    float updateInterval = 0.5f;
    float accum = 0;
    float frames = 0;
    float timeleft = 0;
    engine::Ref<engine::Text> text;

    void start() override;
    void update() override;

    // "Q<quality>FPS = <fps with two decimals>".
    static std::string format(int quality, float fps);
};
