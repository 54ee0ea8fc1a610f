/*
 * Runs a timed swap of two vehicles around a moving brake zone. NextVehicle moves the zone at once
 * and starts driveBy, which shows vehicles[1] after 1 second; at 3 seconds it returns the zone and
 * hides vehicles[0].
 */
#include "game/menu/carselection.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace {

// Copies the position alone, leaving rotation as it was; does nothing if either object is missing.
void moveTo(engine::GameObject* what, engine::GameObject* where) {
    if (what && where) what->transform().setPosition(where->transform().position());
}

} // namespace

carselection::carselection() {
    expose("NextVehicle", [this](const engine::Args&) { NextVehicle(); });
}

void carselection::NextVehicle() {
    // A scene with fewer than two vehicles still runs the brake zone; the missing ones are skipped.
    if (vehicles.size() < 2 && !warnedShort_) {
        // Set before logging, so repeated use of the control gives one warning per component.
        warnedShort_ = true;
        engine::Log::warning("carselection on " + gameObject().name() + ": the drive-by needs two vehicles, it has " +
                             std::to_string(vehicles.size()));
    }
    moveTo(brakezone.get(), endpoistion.get());
    startRoutine(driveBy());
}

engine::Routine carselection::driveBy() {
    co_await engine::waitSeconds(kShowNextAfter);
    if (vehicles.size() > 1 && vehicles[1]) vehicles[1]->setActive(true);
    co_await engine::waitSeconds(kResetAfter);
    moveTo(brakezone.get(), startposition.get());
    if (!vehicles.empty() && vehicles[0]) vehicles[0]->setActive(false);
}
