#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"

namespace engine {
class Collider;
class Collision;
class GameObject;
class VehicleController;
} // namespace engine

// The game's rules in the car controller's collision and boost steps, on the vehicle root
// next to its VehicleController: crash damage between vehicles and from hazards, and the push
// field's boost. Also fills the boost reserve once the controller has started. The rules'
// state per vehicle lives here, not in the engine's controller.
class CarCrashRules : public engine::Component {
    DERBY_COMPONENT(CarCrashRules)
public:
    static constexpr float kStartingNoS = 300;
    static constexpr float kGateSeconds = 1;
    static constexpr float kKmh = 3.6f;

    // Speeds (m/s) the last vehicle-against-opponent rule used, for the inspector and tests.
    float lastSelfSpeed = 0;
    float lastOtherSpeed = 0;

    bool isCollisionEnter = false; // the gate: a collision was handled less than a second ago
    std::vector<engine::Ref<engine::GameObject>> enemyCars; // in the push field (forceOnEnemyCarTrigger keeps it)
    bool oneTimeUseForce = false;  // the running boost press has pushed already

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onDestroy() override;

    // The rule bodies, also callable without the physics step.
    void onVehicleCollision(engine::VehicleController& vc, const engine::Collision& collision);
    void onBoostStep(engine::VehicleController& vc, bool fired);
    // An overturned vehicle (its up axis below kCageUpright) meeting a cage volume
    // ("CageHurdle") is lifted 10 m and set upright, facing the way it faced; once per physics
    // step, however many of its colliders met it.
    void onVehicleTrigger(engine::VehicleController& vc, engine::Collider& other, int phase);
    static constexpr float kCageLift = 10;
    static constexpr float kCageUpright = 0.5f;
    int cageLifts = 0; // reading for scripts and tests

    // Speed of this vehicle's body at the start of the running physics step (m/s): the
    // speed it hit with, before the solver took it away.
    float impactSpeed() const;

private:
    engine::Routine openGateLater();
    void fillBoostWhenReady();

    engine::Ref<engine::VehicleController> controller_;
    bool boostPending_ = false;
    engine::Vector3 stepVelocity_{};
    uint64_t stepMark_ = UINT64_MAX;
    uint64_t cageStep_ = UINT64_MAX;
};
