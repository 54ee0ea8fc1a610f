#pragma once
#include "engine/core/Engine.h"
#include "engine/input/InputBindings.h"

// The player's hands on the car: each update copies the bound controls into the
// VehicleController on this object (unless an AI holds it), and turns the pause, gun,
// rocket, shield and respawn actions into calls of the HUD's operations on the object
// tagged "Menu", as its buttons do. Pause toggles: while the HUD's pause holds the clock,
// the pause action resumes. The gun fires while its control is held: letting go calls the
// HUD's gun_release.
class PlayerDriver : public engine::Component {
    DERBY_COMPONENT(PlayerDriver)
public:
    static constexpr float kBoostHeld = 2.5f;
    static constexpr float kBoostIdle = 1.0f;

    engine::InputBindings bindings = engine::InputBindings::current();

    void update() override;

private:
    bool gunHeld_ = false;
};
