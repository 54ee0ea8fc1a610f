#include "game/cinematics/SlowMoCameraEffect.h"

#include "engine/core/Runtime.h"
#include "engine/core/TimeScaleOwner.h"
#include "game/state/TimeRanks.h"

SlowMoCameraEffect::SlowMoCameraEffect() {
    expose("SlowMoEffect", [this](const engine::Args&) { SlowMoEffect(); });
    exposeField("running", [this] { return engine::Value(running_); });
}

void SlowMoCameraEffect::SlowMoEffect() {
    if (routine_) stopRoutine(routine_);
    showCamera(true);
    running_ = true;
    engine::TimeScaleOwner::request(TimeRanks::SlowMotion, kSlowTimeScale);
    routine_ = startRoutine(endRoutine());
    if (!routine_) end(); // refused on an inactive object: nothing would ever end it
}

engine::Routine SlowMoCameraEffect::endRoutine() {
    co_await engine::waitSeconds(kSeconds);
    routine_ = 0;
    end();
}

void SlowMoCameraEffect::end() {
    if (!running_) return;
    running_ = false;
    showCamera(false);
    for (const SlowMoCameraEffect* other : engine::findObjectsOfType<SlowMoCameraEffect>())
        if (other != this && other->running_) return;
    engine::TimeScaleOwner::release(TimeRanks::SlowMotion);
}

// A wreck removed or switched off while its camera is up must not leave the game slow.
void SlowMoCameraEffect::onDisable() {
    if (routine_) stopRoutine(routine_);
    routine_ = 0;
    end();
}

void SlowMoCameraEffect::onDestroy() { onDisable(); }

void SlowMoCameraEffect::showCamera(bool on) {
    if (engine::GameObject* cam = SlowMoCamera.get()) cam->setActive(on);
}
