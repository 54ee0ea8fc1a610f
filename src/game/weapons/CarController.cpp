/*
 * Raises the shield, launches rockets and shows pick-up bursts for one car. ActiveShield sets the
 * flag, shows the shield and gives its timer a callback to isSheild, which clears the flag, plays
 * the sound and has the HUD drop its effect. FireRocket and ActivateParticles work on their own
 * and share no state with the shield.
 */
#include "game/weapons/CarController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/match/GamePlayHud.h"
#include "game/utilities/ComponentCalls.h"
#include "game/weapons/ShieldController.h"
#include "game/weapons/rocketController.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Value;

CarController::CarController() {
    exposeField("IsSheildActive", [this] { return Value(IsSheildActive); });
}

void CarController::start() {
    if (!Gp) Gp = ComponentCalls::find<GamePlayHud>();
}

void CarController::ActiveShield() {
    IsSheildActive = true;
    GameObject* shield = Shield.get();
    if (!shield) return;
    shield->setActive(true);
    if (auto* timer = shield->getComponent<ShieldController>()) timer->ShieldTimer([this] { isSheild(); });
}

void CarController::isSheild() {
    IsSheildActive = false;
    if (shieldDownSound)
        if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(shieldDownSound);
    if (GamePlayHud* hud = Gp.get()) hud->HideShield2DEffect();
}

GameObject* CarController::FireRocket() {
    GameObject* at = rocketinstiatepos.get();
    if (!rocket.valid() || !at) return nullptr;
    const engine::Vector3 from = at->transform().position();
    Quaternion facing = Quaternion::identity();
    if (GameObject* aim = lookat.get()) {
        const engine::Vector3 d = aim->transform().position() - from;
        // A target right on the spawn point gives no direction, so the rocket keeps the identity
        // rotation.
        if (d.sqrMagnitude() > 1e-8f) facing = Quaternion::lookRotation(d);
    }
    GameObject& r = engine::instantiate(rocket, from, facing);
    // Its own car is never the rocket's target, however close the spawn point sits.
    if (auto* flight = r.getComponent<rocketController>()) flight->owner = &gameObject();
    return &r;
}

engine::Routine CarController::ActivateParticles(std::string name, int seconds) {
    ObjRef burst;
    // Only these three exact names show a burst; other text ends the routine before the wait.
    if (name == "Health") burst = healthPar;
    else if (name == "Rocket") burst = rocketPar;
    else if (name == "Shield") burst = shieldPar;
    else co_return;
    if (GameObject* o = burst.get()) o->setActive(true);
    co_await engine::waitSeconds(static_cast<float>(seconds));
    // Looked up again, as the burst may have been destroyed during the wait.
    if (GameObject* o = burst.get()) o->setActive(false);
}
