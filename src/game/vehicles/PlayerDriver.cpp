#include "game/vehicles/PlayerDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/vehicle/FollowCamera.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"

namespace {

void callHud(const char* operation) {
    engine::GameObject* menu = engine::findWithTag(Tags::Menu);
    if (!menu) return;
    for (auto& c : menu->components())
        if (c->hasOperation(operation)) {
            c->callOperation(operation);
            return;
        }
}

bool pausedByHud() {
    return std::fabs(engine::Time::timeScale() - GamePlayHud::kPausedTimeScale) < GamePlayHud::kPausedTimeScale * 0.01f;
}

} // namespace

void PlayerDriver::update() {
    if (auto* car = getComponent<engine::VehicleController>(); car && !car->AIController) {
        car->gasInput = std::clamp(bindings.value("gas"), 0.0f, 1.0f);
        car->brakeInput = std::clamp(bindings.value("brake"), 0.0f, 1.0f);
        car->steerInput = std::clamp(bindings.value("steer"), -1.0f, 1.0f);
        car->handbrakeInput = std::clamp(bindings.value("handbrake"), 0.0f, 1.0f);
        car->boostInput = bindings.held("boost") ? kBoostHeld : kBoostIdle;
        // Arcade reverse: holding the brake at a standstill backs up; the gas drives on.
        if (car->gasInput > 0.1f) car->direction = 1;
        else if (car->brakeInput > 0.1f && car->speed < 3.0f) car->direction = -1;
    }
    if (engine::GameObject* cam = engine::findWithTag(Tags::MainCamera))
        if (auto* follow = cam->getComponent<engine::FollowCamera>()) follow->lookBack = bindings.held("lookback");
    if (bindings.pressed("pause")) callHud(pausedByHud() ? "OnResumePressed" : "OnPausePressed");
    if (pausedByHud()) return; // the pause panel's buttons are the only way on
    if (bindings.pressed("gun")) callHud("gun_fire");
    if (bindings.pressed("rocket")) callHud("FireRocket");
    if (bindings.pressed("shield")) callHud("ShieldActiveButton");
    if (bindings.pressed("respawn")) callHud("RepawnPlayer");
}
