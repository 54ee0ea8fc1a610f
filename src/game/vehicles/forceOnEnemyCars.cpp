/*
 * Drops a vehicle's mass and switches off its driving for a time, then restores both.
 * forceOnRigidbody, also exposed by name, guards against overlap with added and starts push, which
 * does the timed work.
 */
#include "game/vehicles/forceOnEnemyCars.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"

forceOnEnemyCars::forceOnEnemyCars() {
    expose("forceOnRigidbody", [this](const engine::Args&) { forceOnRigidbody(); });
    exposeField("added", [this] { return engine::Value(added); });
}

void forceOnEnemyCars::awake() {
    if (!_rigi) _rigi = getComponent<engine::Rigidbody>();
    if (!aiCarController) aiCarController = gameObject().getComponentByName("AICarController");
    if (!carController) carController = getComponent<engine::VehicleController>();
    // Remembers the normal mass once, before a push can change it; push restores this value, so
    // later mass changes elsewhere are not kept.
    if (engine::Rigidbody* rb = _rigi.get()) mass = rb->mass();
}

void forceOnEnemyCars::forceOnRigidbody() {
    if (added) return;
    // Set before the routine starts, so calls made during its opening delay are ignored too.
    added = true;
    if (gameObject().activeInHierarchy()) startRoutine(push());
}

engine::Routine forceOnEnemyCars::push() {
    co_await engine::waitSeconds(kDelaySeconds);
    // References are read again after each wait, because the objects may have gone in the
    // meantime.
    if (engine::Rigidbody* rb = _rigi.get()) rb->setMass(kPushedMass);
    if (engine::Component* ai = aiCarController.get()) ai->setEnabled(false);
    if (engine::VehicleController* vc = carController.get()) vc->setEnabled(false);
    co_await engine::waitSeconds(kLimpSeconds);
    if (engine::Rigidbody* rb = _rigi.get()) rb->setMass(mass);
    // Switched back on even if the vehicle was destroyed meanwhile.
    if (engine::Component* ai = aiCarController.get()) ai->setEnabled(true);
    if (engine::VehicleController* vc = carController.get()) vc->setEnabled(true);
    added = false;
}
