#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class VehicleController;
} // namespace engine

// A push field: a trigger in the pushing vehicle's hierarchy that keeps the enemyCars list
// of the vehicle's CarCrashRules: the opponent vehicles inside it, each once.
class forceOnEnemyCarTrigger : public engine::Component {
    DERBY_COMPONENT(forceOnEnemyCarTrigger)
public:
    engine::Ref<engine::VehicleController> carController; // of the vehicle it belongs to

    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    // The controller of an accepted collider's vehicle, or null.
    static engine::VehicleController* vehicleOf(engine::Collider& other);
};
