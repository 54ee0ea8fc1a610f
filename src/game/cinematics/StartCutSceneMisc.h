#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

// The showcase car of a cut-scene: its animation asks it to spin its front or rear tyres
// and to start its engine (the start sound, gravity on, then the skid).
class StartCutSceneMisc : public engine::Component {
    DERBY_COMPONENT(StartCutSceneMisc)
public:
    static constexpr float kStartDelay = 0.5f;
    static constexpr float kSkidDelay = 2.0f;

    std::shared_ptr<engine::AudioClip> CarStartSound, CarSkidSound;
    engine::Ref<engine::GameObject> TireFL, TireFR, TireRL, TireRR; // turned about their own x axis
    float RotationSpeed = 50; // degrees a second
    bool TireTriggerFront = false, TireTriggerRear = false;
    engine::Ref<engine::AudioSource> audioSource; // taken at start

    StartCutSceneMisc();
    void start() override;
    void update() override;

    void TireRotateForent();
    void TireRotateRear();
    void CarSound();

private:
    engine::Routine soundRoutine();
    void playClip(const std::shared_ptr<engine::AudioClip>& clip);
};
