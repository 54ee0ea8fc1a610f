#include "game/cinematics/SlowMoCameraEffect.h"

#include "engine/core/Runtime.h"
#include "engine/core/Quaternion.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/state/TimeRanks.h"

SlowMoCameraEffect::SlowMoCameraEffect() {
    expose("SlowMoEffect", [this](const engine::Args&) { SlowMoEffect(); });
    exposeField("running", [this] { return engine::Value(running_); });
}

void SlowMoCameraEffect::SlowMoEffect() {
    if (routine_) stopRoutine(routine_);
    placeCamera();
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

void SlowMoCameraEffect::placeCamera() {
    engine::GameObject* cam = SlowMoCamera.get();
    if (!cam || !cam->transform().parent()) return;
    engine::Transform& t = cam->transform();
    if (!offsetKept_) {
        offset_ = t.localPosition();
        offsetKept_ = true;
    }
    // The holder keeps the world's orientation, so local offsets are world ones.
    const engine::Vector3 centre = t.parent()->position();
    for (int quarter = 0; quarter < 4; ++quarter) {
        const engine::Vector3 o = engine::Quaternion::euler(0, 90.0f * quarter, 0) * offset_;
        if (quarter < 3 && engine::Physics::linecast(centre + lookAtOffset, centre + o, obstacleLayers,
                                                     engine::QueryTriggers::Ignore))
            continue; // the last one is taken whatever stands in its way
        t.setLocalPosition(o);
        t.setLocalRotation(engine::Quaternion::lookRotation(lookAtOffset - o));
        return;
    }
}
