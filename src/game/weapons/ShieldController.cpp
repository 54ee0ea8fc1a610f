#include "game/weapons/ShieldController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

void ShieldController::ShieldTimer(std::function<void()> callback) {
    isShieldDeactive = std::move(callback);
    time = kShieldSeconds;
    isStartTime = true;
}

void ShieldController::update() {
    if (!isStartTime) return;
    if (time > 0) {
        time -= engine::Time::deltaTime();
        return;
    }
    isStartTime = false;
    // Taken out first: the callback may raise a new shield and set a new one.
    auto done = std::move(isShieldDeactive);
    isShieldDeactive = nullptr;
    if (done) done();
    if (!isStartTime) gameObject().setActive(false);
}
