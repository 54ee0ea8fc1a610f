#include "game/vehicles/PlayerDriver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/TimeScaleOwner.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/vehicle/FollowCamera.h"
#include "engine/vehicle/TouchDrivingControls.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Operations.h"
#include "game/state/Tags.h"
#include "game/state/TimeRanks.h"

namespace {

constexpr const char* kFireButton = "FireButton"; // the HUD's

// The same operations the HUD's buttons call, so the HUD's rules (stock, an ended match)
// hold for every input path.
void callHud(const std::string& operation) {
    if (engine::GameObject* menu = engine::findWithTag(Tags::Menu)) menu->sendMessage(operation);
}

// The on-screen fire button fires on its press; its release is read here, as the key's is.
bool fireButtonHeld() {
    engine::GameObject* menu = engine::findWithTag(Tags::Menu);
    if (!menu) return false;
    for (engine::Transform* c : menu->transform().children()) {
        engine::GameObject& o = c->gameObject();
        if (o.name() != kFireButton || !o.activeInHierarchy()) continue;
        if (const auto* b = o.getComponent<engine::Button>()) return b->held();
    }
    return false;
}

bool pausedByHud() {
    return engine::TimeScaleOwner::holds(TimeRanks::Pause);
}

} // namespace

void PlayerDriver::update() {
    if (auto* car = getComponent<engine::VehicleController>(); car && !car->AIController) {
        // Keyboard, gamepad and the on-screen pedals together; the strongest wins.
        const auto* touch = engine::findObjectOfType<engine::TouchDrivingControls>();
        if (touch && !touch->enabled()) touch = nullptr; // switched off when the match ends
        float gas = bindings.value("gas"), brake = bindings.value("brake"), steer = bindings.value("steer");
        if (touch) {
            gas = std::max(gas, touch->gas());
            brake = std::max(brake, touch->brake());
            if (std::fabs(touch->steer()) > std::fabs(steer)) steer = touch->steer();
        }
        car->gasInput = std::clamp(gas, 0.0f, 1.0f);
        car->brakeInput = std::clamp(brake, 0.0f, 1.0f);
        car->steerInput = std::clamp(steer, -1.0f, 1.0f);
        car->handbrakeInput = std::clamp(bindings.value("handbrake"), 0.0f, 1.0f);
        car->boostInput = bindings.held("boost") || (touch && touch->boost()) ? kBoostHeld : kBoostIdle;
        // Arcade reverse: holding the brake at a standstill backs up; the gas drives on.
        if (car->gasInput > 0.1f) car->direction = 1;
        else if (car->brakeInput > 0.1f && car->speed < 3.0f) car->direction = -1;
    }
    if (engine::GameObject* cam = engine::findWithTag(Tags::MainCamera))
        if (auto* follow = cam->getComponent<engine::FollowCamera>()) follow->lookBack = bindings.held("lookback");
    // Esc on a panel is the panel's way back (the focus presses it); one key, one action.
    const bool panelTook = engine::FocusNavigator::tookInputThisFrame();
    if (bindings.pressed("pause") && !panelTook)
        callHud(pausedByHud() ? Operations::OnResumePressed : Operations::OnPausePressed);
    const bool gunHeld = bindings.held("gun") || fireButtonHeld();
    if (gunHeld_ && !gunHeld) callHud(Operations::gun_release); // a release counts even while paused
    gunHeld_ = gunHeld;
    if (pausedByHud() || panelTook) return; // the pause panel's buttons are the only way on
    if (bindings.pressed("gun")) callHud(Operations::gun_fire);
    if (bindings.pressed("rocket")) callHud(Operations::FireRocket);
    if (bindings.pressed("shield")) callHud(Operations::ShieldActiveButton);
    if (bindings.pressed("respawn")) callHud(Operations::RepawnPlayer);
}
