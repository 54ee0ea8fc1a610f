#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class VehicleController;
class WheelCollider;
}

// The sounds of one vehicle, on its root next to the VehicleController: a looping 3D engine
// whose pitch follows the controller's engine sound pitch and whose volume follows the
// throttle, a tyre squeal while the grounded wheels skid, crash and scrape one-shots from
// the controller's crash sound hook, and an explosion for the wreck. Its sources live on
// child objects it makes in awake. Silent while the saved key "Sound" switches sound off.
class VehicleSounds : public engine::Component {
    DERBY_COMPONENT(VehicleSounds)
public:
    std::shared_ptr<engine::AudioClip> engineClip, skidClip, crashClip, sparkClip, explosionClip;
    engine::Ref<engine::AudioSource> engineSource, skidSource, effectSource;

    float idleVolume = 0.35f;   // engine volume with no throttle
    float fullVolume = 1.0f;    // at full throttle
    float volumeResponse = 8;   // per second: how fast the engine volume follows the throttle
    float skidThreshold = 0.35f; // wheel skid (0..1) above which the tyres squeal
    float skidMinSpeed = 5;      // km/h
    float crashFullImpact = 20;  // m/s of impact for a full-volume crash
    float minDistance = 6, maxDistance = 200;

    VehicleSounds();

    // The engine volume the throttle asks for now (before smoothing).
    float targetEngineVolume() const;
    // Crash and scrape at a volume rising with the impact speed (m/s).
    void playCrash(float impactSpeed);
    // Stops the engine and the squeal and plays the explosion.
    void playExplosion();
    bool exploded() const { return exploded_; }

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // The placeholder clips every vehicle shares (made once; clips are immutable).
    static void fillDefaultClips(VehicleSounds& s);

private:
    engine::AudioSource* makeSource(const char* name, bool loop);
    engine::VehicleController* controller() const;
    float throttle() const;
    float skidAmount() const;
    bool soundOff() const;
    std::vector<engine::Ref<engine::WheelCollider>> wheels_; // found once in awake
    float engineVolume_ = 0;
    bool exploded_ = false;
};
