#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

// On a vehicle: its destruction shows the vehicle's own slow-motion camera and halves the
// game's speed for two seconds of game time (which stretch to four real ones). The time scale
// goes through engine::TimeScaleOwner, so a pause or a freeze opened meanwhile outlasts it,
// and it ends only when the last effect running ends: a second wreck keeps the game slow.
class SlowMoCameraEffect : public engine::Component {
    DERBY_COMPONENT(SlowMoCameraEffect)
public:
    static constexpr float kSlowTimeScale = 0.5f;
    static constexpr float kSeconds = 2.0f; // game time

    engine::Ref<engine::GameObject> SlowMoCamera; // hidden in normal play

    SlowMoCameraEffect();

    // Called by vehicle health when the vehicle is destroyed. Again while running, the two
    // seconds start over.
    void SlowMoEffect();
    bool running() const { return running_; }

    void onDisable() override;
    void onDestroy() override;

private:
    engine::Routine endRoutine();
    void end();
    void showCamera(bool on);

    bool running_ = false;
    engine::RoutineId routine_ = 0;
};
