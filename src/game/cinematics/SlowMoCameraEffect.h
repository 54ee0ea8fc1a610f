#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"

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
    // When it is shown, the camera takes the first quarter turn about the car (its placed
    // offset first) with nothing on these layers between it and the car.
    engine::LayerMask obstacleLayers = engine::kAllLayers;
    engine::Vector3 lookAtOffset; // the point it looks at, from the car's centre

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
    void placeCamera();

    bool running_ = false;
    engine::RoutineId routine_ = 0;
    bool offsetKept_ = false;
    engine::Vector3 offset_; // the camera's placed offset from its holder
};
