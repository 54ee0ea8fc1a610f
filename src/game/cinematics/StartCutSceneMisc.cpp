/*
 * Spins a car's tyres in update while their flags are set, and runs a timed routine that switches
 * gravity on and plays two clips. The exposed calls raise the flags and nothing here lowers them,
 * so a pair once started keeps turning. The audio source is looked up in start, and without one
 * the clips are skipped while gravity still comes on.
 */
#include "game/cinematics/StartCutSceneMisc.h"

#include "engine/physics/Rigidbody.h"

using engine::Args;

namespace {

void spin(const engine::Ref<engine::GameObject>& tyre, float degrees) {
    if (engine::GameObject* t = tyre.get()) t->transform().rotate({degrees, 0, 0});
}

} // namespace

StartCutSceneMisc::StartCutSceneMisc() {
    expose("TireRotateForent", [this](const Args&) { TireRotateForent(); });
    expose("TireRotateRear", [this](const Args&) { TireRotateRear(); });
    expose("CarSound", [this](const Args&) { CarSound(); });
    exposeField("TireTriggerFront", [this] { return engine::Value(TireTriggerFront); });
    exposeField("TireTriggerRear", [this] { return engine::Value(TireTriggerRear); });
}

void StartCutSceneMisc::start() { audioSource = getComponent<engine::AudioSource>(); }

void StartCutSceneMisc::update() {
    // Scaled by frame time: at 50 degrees a second, a 0.02 s frame turns a tyre 1 degree.
    const float degrees = RotationSpeed * engine::Time::deltaTime();
    if (TireTriggerFront) {
        spin(TireFL, degrees);
        spin(TireFR, degrees);
    }
    if (TireTriggerRear) {
        spin(TireRL, degrees);
        spin(TireRR, degrees);
    }
}

void StartCutSceneMisc::TireRotateForent() { TireTriggerFront = true; }
void StartCutSceneMisc::TireRotateRear() { TireTriggerRear = true; }
void StartCutSceneMisc::CarSound() { startRoutine(soundRoutine()); }

void StartCutSceneMisc::playClip(const std::shared_ptr<engine::AudioClip>& clip) {
    engine::AudioSource* source = audioSource.get();
    if (!source) return;
    source->clip = clip;
    source->play();
}

// The skid clip follows 2.5 s after the call (0.5 + 2.0), on the same source as the start sound.
engine::Routine StartCutSceneMisc::soundRoutine() {
    co_await engine::waitSeconds(kStartDelay);
    if (auto* body = getComponent<engine::Rigidbody>()) body->setUseGravity(true);
    playClip(CarStartSound);
    co_await engine::waitSeconds(kSkidDelay);
    playClip(CarSkidSound);
}
