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
// whose pitch climbs through each gear and falls back at every shift, heard as two loops of
// the same note (a harsh one under load, a soft one off the throttle) mixed by the engine's
// load, a tyre squeal while the grounded wheels skid, crash and scrape one-shots from the
// controller's crash sound hook (a thud, a crash or a heavy crunch by the impact's force,
// louder the harder), and an explosion for the wreck. Its sources live on child objects it
// makes in awake. Silent while the saved key "Sound" switches sound off.
class VehicleSounds : public engine::Component {
    DERBY_COMPONENT(VehicleSounds)
public:
    std::shared_ptr<engine::AudioClip> engineClip, skidClip, crashClip, sparkClip, explosionClip;
    std::shared_ptr<engine::AudioClip> engineOffLoadClip, thudClip, heavyCrashClip;
    // engineSource carries the loop under load; engineOffLoadSource the one off the throttle.
    engine::Ref<engine::AudioSource> engineSource, engineOffLoadSource, skidSource, effectSource;

    float idleVolume = 0.35f;   // engine volume with no throttle
    float fullVolume = 1.0f;    // at full throttle
    float volumeResponse = 8;   // per second: how fast the engine volume follows the throttle
    float skidThreshold = 0.35f; // wheel skid (0..1) above which the tyres squeal
    float skidMinSpeed = 5;      // km/h
    float crashFullImpact = 20;  // m/s of impact for a full-volume crash
    float thudBelow = 7;         // m/s: softer hits only thud
    float heavyFrom = 15;        // m/s: harder hits crunch
    float gearPitchShare = 0.35f; // how far up the pitch range the top gear starts
    float pitchResponse = 14;     // per second: how fast the pitch follows the revs
    float loadResponse = 6;       // per second: how fast the timbre follows the throttle
    float minDistance = 6, maxDistance = 200;

    VehicleSounds();

    // The engine volume the throttle asks for now (before smoothing).
    float targetEngineVolume() const;
    // Crash and scrape at a volume rising with the impact speed (m/s).
    void playCrash(float impactSpeed);
    float crashVolume(float impactSpeed) const;
    // The crash clip for an impact speed: thud, crash or heavy crunch.
    const std::shared_ptr<engine::AudioClip>& crashClipFor(float impactSpeed) const;
    // The engine's pitch in gear (0-based) of gears, revs through the gear 0..1.
    static float enginePitch(float minPitch, float maxPitch, int gear, int gears, float revs, float gearShare);
    float load() const { return load_; }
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
    mutable engine::Ref<engine::VehicleController> controller_; // found on first use
    float engineVolume_ = 0;
    float pitch_ = -1; // eased engine pitch; below 0 until the first frame
    float load_ = 0;   // eased throttle load, 0..1
    void applyEngine();
    bool exploded_ = false;
};
