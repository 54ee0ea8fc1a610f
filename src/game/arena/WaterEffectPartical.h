#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Collider;
class GameObject;
} // namespace engine

// Water on a trigger volume: whatever drives in throws up a splash for 1.5 s, and a wake
// shows while something stays in it.
class WaterEffectPartical : public engine::Component {
    DERBY_COMPONENT(WaterEffectPartical)
public:
    static constexpr float kSplashSeconds = 1.5f;

    engine::Ref<engine::GameObject> WaterParticals; // splash
    engine::Ref<engine::GameObject> WaterWake;

    int splashes = 0; // reading for scripts and tests

    WaterEffectPartical();

    // Begins the 1.5-second hide of the splash.
    void DisableObject();

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine hideSplashLater();
};
