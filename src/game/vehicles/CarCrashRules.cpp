#include "game/vehicles/CarCrashRules.h"

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/forceOnEnemyCars.h"

using engine::GameObject;
using engine::VehicleController;

namespace {
void hurt(GameObject& obj, float amount) {
    if (auto* health = obj.getComponent<HealthScript>()) health->Damage(amount);
}

float speedOf(const engine::Rigidbody* rb) { return rb ? rb->velocity().magnitude() : 0.0f; }
} // namespace

void CarCrashRules::awake() {
    exposeField("cageLifts", [this] { return engine::Value(cageLifts); });
    controller_ = getComponent<VehicleController>();
    VehicleController* vc = controller_.get();
    if (!vc) return;
    vc->collisionHook = [this](VehicleController& c, const engine::Collision& col) { onVehicleCollision(c, col); };
    vc->boostHook = [this](VehicleController& c, bool fired) { onBoostStep(c, fired); };
    vc->triggerHook = [this](VehicleController& c, engine::Collider& other, int phase) { onVehicleTrigger(c, other, phase); };
}

void CarCrashRules::onDestroy() {
    // The hooks point at this component; a controller that outlives it falls back to its own.
    if (VehicleController* vc = controller_.get()) {
        vc->collisionHook = nullptr;
        vc->boostHook = nullptr;
        vc->triggerHook = nullptr;
    }
}

void CarCrashRules::start() {
    if (!controller_) awake(); // the controller was added after this component
    fillBoostWhenReady();
}

// The controller's own start-up may set its reserve; ours must come after it, whichever
// component was added first.
void CarCrashRules::fillBoostWhenReady() {
    VehicleController* vc = controller_.get();
    boostPending_ = vc && !vc->started();
    if (vc && !boostPending_) vc->NoS = kStartingNoS;
}

void CarCrashRules::fixedUpdate() {
    if (boostPending_) fillBoostWhenReady();
    if (auto* rb = getComponent<engine::Rigidbody>()) {
        stepVelocity_ = rb->velocity();
        stepMark_ = engine::Runtime::get().fixedStepCount();
    }
}

void CarCrashRules::update() {
    if (boostPending_) fillBoostWhenReady();
}

float CarCrashRules::impactSpeed() const {
    if (stepMark_ == engine::Runtime::get().fixedStepCount()) return stepVelocity_.magnitude();
    return speedOf(getComponent<engine::Rigidbody>());
}

engine::Routine CarCrashRules::openGateLater() {
    co_await engine::waitSeconds(kGateSeconds);
    isCollisionEnter = false;
}

void CarCrashRules::onVehicleCollision(VehicleController& vc, const engine::Collision& collision) {
    // At most one handled collision per second, counted from the first; weak ones count too.
    if (isCollisionEnter) return;
    isCollisionEnter = true;
    startRoutine(openGateLater());

    if (collision.contactCount() == 0) return;
    vc.playCrashSparks(collision.contact(0).point);
    const float impact = collision.relativeVelocity().magnitude();
    if (impact < vc.minimumCollisionForce) return;
    vc.playCrashSound(impact);

    GameObject& self = vc.gameObject();
    GameObject& other = collision.gameObject();
    if ((self.compareTag(Tags::Player) || self.compareTag(Tags::AIPlayerCharacter)) && other.compareTag(Tags::Enemy)) {
        const auto* otherRules = other.getComponent<CarCrashRules>();
        lastSelfSpeed = impactSpeed();
        lastOtherSpeed = otherRules ? otherRules->impactSpeed() : speedOf(collision.rigidbody());
        // The controller's speed as its step began: its `speed` reading is refreshed again
        // after the solver, when the impact has already slowed (or shoved) this car.
        if (lastSelfSpeed * kKmh >= 5.0f) {
            hurt(other, 2.0f * lastSelfSpeed);
            hurt(self, lastSelfSpeed);
        } else {
            hurt(other, 2.5f * lastOtherSpeed);
            hurt(self, 5.0f * lastOtherSpeed);
        }
    } else if (self.compareTag(Tags::Player) && other.compareTag(Tags::Hurdle)) {
        hurt(self, 5);
    } else if (self.compareTag(Tags::Player) && other.compareTag(Tags::SpiderHurdle)) {
        hurt(self, 10);
    }

    if (vc.useDamage) vc.deformBy(collision);
}

void CarCrashRules::onBoostStep(VehicleController& vc, bool fired) {
    if (!fired) {
        oneTimeUseForce = false;
        return;
    }
    if (oneTimeUseForce) return;
    const std::vector<engine::Ref<GameObject>> listed = enemyCars;
    for (const auto& ref : listed)
        if (GameObject* car = ref.get())
            if (auto* receiver = car->getComponent<forceOnEnemyCars>()) receiver->forceOnRigidbody();
    oneTimeUseForce = true;
}

void CarCrashRules::onVehicleTrigger(VehicleController& vc, engine::Collider& other, int phase) {
    if (phase != 0 || !other.gameObject().compareTag(Tags::CageHurdle)) return;
    GameObject& self = vc.gameObject();
    if (!self.compareTag(Tags::Player) && !self.compareTag(Tags::Enemy) && !self.compareTag(Tags::AIPlayerCharacter))
        return;
    // Only an overturned car: one lifted upright lands back in the cage, and would be lifted
    // again at every landing.
    engine::Transform& t = self.transform();
    if (t.up().y > kCageUpright) return;
    // Each collider of the car reports the same meeting; one lift per step.
    const uint64_t step = engine::Runtime::get().fixedStepCount();
    if (cageStep_ == step) return;
    cageStep_ = step;
    // The heading the car's nose points along the ground; on its nose, its roof tells.
    engine::Vector3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-4f) f = t.up() * (f.y > 0 ? -1.0f : 1.0f);
    const float heading = std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    t.setPositionAndRotation(t.position() + engine::Vector3{0, kCageLift, 0}, engine::Quaternion::euler(0, heading, 0));
    ++cageLifts;
}
