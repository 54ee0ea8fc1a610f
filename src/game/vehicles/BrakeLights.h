#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Color.h"

namespace engine {
class MeshRenderer;
class VehicleController;
}

// Lights a vehicle's tail lamps while it brakes (the brake pedal while rolling forward, or
// the handbrake), dimly otherwise; dark once the car is out of control (a wreck). Reads the
// VehicleController on its own object; only the lamps' glow changes.
class BrakeLights : public engine::Component {
    DERBY_COMPONENT(BrakeLights)
public:
    engine::Ref<engine::MeshRenderer> lamps;
    engine::Color running{0.35f, 0.02f, 0.01f, 1};
    engine::Color braking{1.6f, 0.08f, 0.04f, 1};

    // Whether the controller's inputs mean braking right now.
    static bool isBraking(const engine::VehicleController& vc);

    void start() override;
    void update() override;

private:
    engine::Ref<engine::VehicleController> controller_;
};
