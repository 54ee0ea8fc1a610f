/*
 * Shows and hides two water objects from trigger events. Entering shows the splash, counts it and
 * starts a routine that hides it after kSplashSeconds; staying and leaving switch the wake. Both
 * references may be empty, which the helpers treat as nothing to show.
 */
#include "game/arena/WaterEffectPartical.h"

#include "engine/core/GameObject.h"

namespace {
void show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (engine::GameObject* g = o.get()) g->setActive(on);
}
bool shown(const engine::Ref<engine::GameObject>& o) {
    const engine::GameObject* g = o.get();
    return g && g->activeSelf();
}
} // namespace

WaterEffectPartical::WaterEffectPartical() {
    expose("DisableObject", [this](const engine::Args&) { DisableObject(); });
    exposeField("splashShown", [this] { return engine::Value(shown(WaterParticals)); });
    exposeField("wakeShown", [this] { return engine::Value(shown(WaterWake)); });
    exposeField("splashes", [this] { return engine::Value(splashes); });
}

void WaterEffectPartical::start() {
    show(WaterParticals, false);
    show(WaterWake, false);
}

void WaterEffectPartical::DisableObject() { startRoutine(hideSplashLater()); }

engine::Routine WaterEffectPartical::hideSplashLater() {
    co_await engine::waitSeconds(kSplashSeconds);
    show(WaterParticals, false);
}

void WaterEffectPartical::onTriggerEnter(engine::Collider&) {
    show(WaterParticals, true);
    ++splashes;
    DisableObject();
}

// Set on stay rather than on enter, so that when one of two colliders leaves and hides the wake,
// the next stay call for the other shows it again.
void WaterEffectPartical::onTriggerStay(engine::Collider&) { show(WaterWake, true); }

void WaterEffectPartical::onTriggerExit(engine::Collider&) { show(WaterWake, false); }
