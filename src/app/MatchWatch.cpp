#include "app/MatchWatch.h"

#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"

using namespace engine;

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Hidden, switched off or out of health (a wreck is left at zero) is destroyed.
bool alive(const GameObject& car) {
    const auto* h = car.getComponent<HealthScript>();
    return h && car.activeInHierarchy() && h->enabled() && h->currentHealth > 0;
}

float speedOf(GameObject& car) {
    if (const auto* body = car.getComponent<Rigidbody>()) return body->velocity().magnitude();
    if (const auto* vc = car.getComponent<VehicleController>()) return vc->speed / 3.6f;
    return 0;
}

// One more frame of a condition timed in stretches: the present stretch grows while it holds,
// and the longest one so far is kept with when it began.
void stretch(bool holds, double now, double dt, bool& on, double& run, double& from, double& longest, double& longestFrom) {
    if (!holds) {
        on = false;
        return;
    }
    if (!on) {
        on = true;
        run = 0;
        from = now - dt;
    }
    run += dt;
    if (run > longest) {
        longest = run;
        longestFrom = from;
    }
}

} // namespace

void MatchWatch::gather(Runtime& rt, const char* tag, Vehicle::Side side, double now) {
    // Cars of a later wave are inactive until it arrives, so they are first seen then.
    for (GameObject* car : rt.findAllWithTag(tag)) {
        if (!car->getComponent<HealthScript>()) continue; // a collider child carrying the tag
        bool known = false;
        for (const Vehicle& v : vehicles_) known |= v.car.get() == car;
        if (known) continue;
        Vehicle v;
        v.car = car;
        v.name = car->name();
        v.side = side;
        v.firstSeen = v.lastSample = now;
        v.spawn = v.last = car->transform().position();
        vehicles_.push_back(v);
    }
}

void MatchWatch::checkFinite(GameObject& car, double now) {
    if (nan_) return;
    const Quaternion q = car.transform().rotation();
    bool ok = finite(car.transform().position()) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
              std::isfinite(q.w);
    if (const auto* body = car.getComponent<Rigidbody>()) ok = ok && finite(body->velocity());
    if (const auto* vc = car.getComponent<VehicleController>()) ok = ok && std::isfinite(vc->speed);
    if (!ok) nan_ = NanSeen{car.name(), now};
}

void MatchWatch::sample(Runtime& rt, double now, bool counting) {
    gather(rt, Tags::Player, Vehicle::Side::Player, now);
    gather(rt, Tags::Enemy, Vehicle::Side::Opponent, now);
    gather(rt, Tags::AIPlayerCharacter, Vehicle::Side::Mate, now);
    for (Vehicle& v : vehicles_) {
        GameObject* car = v.car.get();
        if (!car) continue;
        // Since this car's last look: a car first seen now has stood still for no time yet.
        const double dt = now - v.lastSample;
        v.lastSample = now;
        checkFinite(*car, now);
        // A wreck may be brought back (Flag mode): it is watched again from then on.
        if (!alive(*car)) {
            if (!v.destroyed) v.destroyedAt = now;
            v.destroyed = true;
            v.idling = v.chasing = false;
            continue;
        }
        const Vector3 p = car->transform().position();
        v.last = p;
        const float dx = p.x - v.spawn.x, dz = p.z - v.spawn.z;
        if (std::isfinite(dx) && std::isfinite(dz)) v.farthest = std::max(v.farthest, std::sqrt(dx * dx + dz * dz));
        if (!counting) continue;
        const auto* ai = car->getComponent<AICarController>();
        // The player's car has an AI only on the autopilot.
        if (!v.aiOffAt && v.side != Vehicle::Side::Player && (!ai || !ai->enabled())) v.aiOffAt = now;
        const GameObject* target = ai ? ai->CarDestination.get() : nullptr;
        const bool chasingWreck = v.side != Vehicle::Side::Player && target && target->getComponent<HealthScript>() && !alive(*target);
        stretch(chasingWreck, now, dt, v.chasing, v.chaseRun, v.chaseRunFrom, v.longestWreckChase, v.longestWreckChaseFrom);
        // NaN speed is not standing still; it is reported on its own.
        stretch(speedOf(*car) < kIdleSpeed, now, dt, v.idling, v.idleRun, v.idleRunFrom, v.longestIdle, v.longestIdleFrom);
    }
}
