/*
 * Picks the lamps' glow each frame from the pedals, the travel direction and the signed forward
 * speed.
 */
#include "game/vehicles/BrakeLights.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/vehicle/VehicleController.h"

using namespace engine;

bool BrakeLights::isBraking(const VehicleController& vc) {
    if (!vc.canControl || !vc.enabled()) return false;
    if (vc.handbrakeInput > 0.1f) return true;
    // In reverse the pedals swap: the brake drives backwards and the throttle brakes.
    const float v = vc.forwardSpeed();
    // The speed threshold keeps a pedal held at standstill from counting: full brake at v = 0.1
    // gives false, while the handbrake has already returned true at any speed.
    if (vc.direction > 0) return vc.brakeInput > 0.1f && v > 0.3f;
    return vc.gasInput > 0.1f && v < -0.3f;
}

void BrakeLights::start() { controller_ = gameObject().getComponent<VehicleController>(); }

void BrakeLights::update() {
    MeshRenderer* r = lamps.get();
    VehicleController* vc = controller_.get();
    if (!r) return;
    if (!vc || !vc->enabled()) {
        r->emissive = Color(0, 0, 0, 0);
        return;
    }
    r->emissive = isBraking(*vc) ? braking : running;
}
