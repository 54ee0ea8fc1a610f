#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"

namespace engine {
class Collision;
class VehicleController;
} // namespace engine

// The game's rules in the car controller's collision and boost steps, on the vehicle root
// next to its VehicleController: crash damage between vehicles and from hazards, and the push
// field's boost. Also fills the boost reserve once the controller has started.
class CarCrashRules : public engine::Component {
    DERBY_COMPONENT(CarCrashRules)
public:
    static constexpr float kStartingNoS = 300;
    static constexpr float kGateSeconds = 1;
    static constexpr float kKmh = 3.6f;

    // Speeds (m/s) the last vehicle-against-opponent rule used, for the inspector and tests.
    float lastSelfSpeed = 0;
    float lastOtherSpeed = 0;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onDestroy() override;

    // The rule bodies, also callable without the physics step.
    void onVehicleCollision(engine::VehicleController& vc, const engine::Collision& collision);
    static void onBoostStep(engine::VehicleController& vc, bool fired);

    // Speed of this vehicle's body at the start of the running physics step (m/s): the
    // speed it hit with, before the solver took it away.
    float impactSpeed() const;

private:
    engine::Routine openGateLater(engine::Ref<engine::VehicleController> vc);
    void fillBoostWhenReady();

    engine::Ref<engine::VehicleController> controller_;
    bool boostPending_ = false;
    engine::Vector3 stepVelocity_{};
    uint64_t stepMark_ = UINT64_MAX;
};
