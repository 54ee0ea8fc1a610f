#pragma once
#include <cstdint>

namespace engine {

// The clock the game reads. The runtime writes it; scaled, unscaled and fixed-step time are separate reads.
class Time {
public:
    static float deltaTime();         // scaled frame time (fixedDeltaTime inside fixed steps)
    static float unscaledDeltaTime(); // real frame time
    static float fixedDeltaTime();
    static float timeScale();
    static void setTimeScale(float s);
    static double time();     // scaled game time since start (the fixed-step clock inside fixed steps)
    static double realtime(); // unscaled time since start
    static uint64_t frameCount();
    static bool inFixedStep();
    // The frame a call belongs to: between frames, the one that just ended.
    static int64_t currentFrame();
    static float maximumDeltaTime();

    // Runtime use only.
    struct State {
        float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1.0f;
        float maximumDeltaTime = 1.0f / 3.0f;
        double time = 0, fixedTime = 0, realtime = 0, accumulator = 0;
        uint64_t frameCount = 0;
        bool inFixedStep = false;
        bool inFrame = false;
    };
    static State& state();
    static void reset();
};

} // namespace engine
