#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/RandomStream.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace engine {
class Camera;
class ParticleSystem;
class SkidMarks;
class VehicleController;
class WheelCollider;
} // namespace engine

// What a vehicle shows of its driving, on its root next to the VehicleController: tyre
// smoke that thickens with the wheels' slip, skid marks while a tyre slides, flames at the
// exhausts while the boost fires, bigger sparks on harder crashes, and, when the camera
// follows this car, a shake by crash force and a widening of the view while boosting.
// Only looks: it reads the controller and never writes it. Without a renderer (headless)
// it does nothing unless simulateHeadless is set (tests); its pieces are made on first use.
class VehicleFeedback : public engine::Component {
    DERBY_COMPONENT(VehicleFeedback)
public:
    float minSpeed = 8;           // km/h below which tyres neither smoke nor mark
    float smokeSlip = 0.25f;      // slip (0..1) above which a tyre smokes
    float markSlip = 0.4f;        // slip above which it leaves a mark
    float lateralSlipStart = 1.5f; // m/s of sideways sliding where slip begins
    float lateralSlipFull = 6;     // m/s of sideways sliding for full slip
    float maxSmokeRate = 45;      // puffs per second per wheel at full slip
    float crashFullImpact = 20;   // m/s of impact for the strongest shake and sparks
    float boostFovKick = 9;       // degrees the view widens at full boost
    float fovResponse = 5;        // per second
    bool simulateHeadless = false;

    VehicleFeedback();

    // How much wheel i slides now, 0..1 (sideways sliding, the controller's skid reading and
    // a locked handbrake).
    float slipOf(int wheel) const;
    int wheelCount() const { return static_cast<int>(wheels_.size()); }
    engine::ParticleSystem* smokeOf(int wheel) const;
    const std::vector<engine::Ref<engine::ParticleSystem>>& flames() const { return flames_; }
    float appliedFovKick() const { return fovApplied_; }
    // The crash effects for an impact of impactSpeed m/s (the crash sound hook calls it).
    void crash(float impactSpeed);
    // Shake magnitude for an impact (0 below the weakest crash).
    float shakeFor(float impactSpeed) const;
    bool active() const;

    void awake() override;
    void update() override;
    void onDisable() override;

private:
    struct Wheel {
        engine::Ref<engine::WheelCollider> collider;
        engine::Ref<engine::ParticleSystem> smoke;
        int track = -1;
    };
    void build();
    bool followedByCamera() const;
    void steerFov(float dt, bool boosting);
    engine::VehicleController* controller() const;
    std::vector<Wheel> wheels_;
    std::vector<engine::Ref<engine::ParticleSystem>> flames_, cores_;
    engine::Ref<engine::ParticleSystem> sparks_;
    engine::Ref<engine::SkidMarks> marks_;
    engine::Ref<engine::ParticleSystem> impact_;
    // Own generator for the streaks: never the match's random sequence.
    float random01();
    engine::RandomStream rng_{0x9E3779B97F4A7C15ULL};
    bool built_ = false;
    bool drawing_ = false;
    bool wasBoosting_ = false;
    float fovApplied_ = 0;
    engine::Ref<engine::Camera> kickedCamera_; // the camera fovApplied_ is on
};
