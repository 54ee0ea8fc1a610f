#include "game/match/RaceLevelEnd.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Value.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "game/vehicles/HealthScript.h"

using engine::GameObject;

namespace {

bool destroyed(const GameObject& car) {
    const auto* h = car.getComponent<HealthScript>();
    return h && (h->wreck || h->currentHealth <= 0);
}

} // namespace

RaceLevelEnd::RaceLevelEnd() {
    exposeField("PlayerNum", [this] { return engine::Value(PlayerNum); });
    exposeField("crossed", [this] { return engine::Value(crossedCount()); });
    exposeField("entries", [this] { return engine::Value(entries_); });
}

void RaceLevelEnd::start() { Menu = engine::findObjectOfType<GamePlayHud>(); }

bool RaceLevelEnd::hasCrossed(const GameObject& vehicle) const {
    for (const auto& c : crossed_)
        if (c.get() == &vehicle) return true;
    return false;
}

void RaceLevelEnd::onTriggerEnter(engine::Collider& other) {
    // A vehicle's colliders all belong to its one body, whatever object each sits on. Its
    // triggers (the push field ahead of the bumper) are not the car: it crosses with its body.
    engine::Rigidbody* body = other.isTrigger() ? nullptr : other.attachedRigidbody();
    if (!body) return;
    GameObject& car = body->gameObject();
    const bool player = car.compareTag(Tags::Player), opponent = car.compareTag(Tags::Enemy);
    if (!player && !opponent) return;
    ++entries_;
    if (hasCrossed(car) || destroyed(car)) return;
    crossed_.emplace_back(car);
    engine::Log::info("Finish line: " + car.name() + " over it at " + std::to_string(engine::Time::time()) + " s");
    if (player) playerCrossed();
    else opponentCrossed(car);
}

void RaceLevelEnd::playerCrossed() {
    GamePlayHud* hud = Menu.get();
    if (!hud || hud->matchEnded) return;
    if (PlayerNum == 0) hud->ShowLevelCompleteDialog();
    else hud->ShowFailedDialog();
}

void RaceLevelEnd::opponentCrossed(GameObject& car) {
    if (auto* ai = car.getComponent<AICarController>()) ai->setEnabled(false);
    // Without its controller the car coasts to a stop on its wheels, as a wreck does.
    if (auto* vc = car.getComponent<engine::VehicleController>()) vc->setEnabled(false);
    ++PlayerNum;
    // The race is lost the moment an opponent is over first: nothing the player does later
    // (crossing, or destroying the rest) can win it.
    GamePlayHud* hud = Menu.get();
    if (PlayerNum == 1 && hud && !hud->matchEnded) hud->ShowFailedDialog();
}
