#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Rigidbody;
class VehicleController;
} // namespace engine

// Makes a pushable vehicle light and limp for a while when another vehicle's boost shoves it.
class forceOnEnemyCars : public engine::Component {
    DERBY_COMPONENT(forceOnEnemyCars)
public:
    static constexpr float kPushedMass = 100;
    static constexpr float kDelaySeconds = 0.1f;
    static constexpr float kLimpSeconds = 5;

    engine::Ref<engine::Rigidbody> _rigi;
    engine::Ref<engine::Component> aiCarController; // the AICarController, reached by name
    engine::Ref<engine::VehicleController> carController;
    float mass = 0;
    bool added = false;

    forceOnEnemyCars();

    // Ignored while a push is pending or running; a hidden vehicle is marked and never pushed.
    void forceOnRigidbody();

    void awake() override;

private:
    engine::Routine push();
};
