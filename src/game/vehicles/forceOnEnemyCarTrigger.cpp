/*
 * Keeps a vehicle's list of nearby opponents up to date from trigger events. Both handlers resolve
 * the collider to a vehicle through vehicleOf and edit enemyCars in the CarCrashRules found beside
 * the owning controller. If the owner, its rules or the other vehicle cannot be found, the list
 * stays as it is.
 */
#include "game/vehicles/forceOnEnemyCarTrigger.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Tags.h"
#include "game/vehicles/CarCrashRules.h"

using engine::GameObject;
using engine::VehicleController;

void forceOnEnemyCarTrigger::awake() {
    // A controller assigned beforehand is kept; the parent search only fills an empty reference.
    if (!carController) carController = gameObject().getComponentInParent<VehicleController>();
}

// The tag is checked on the collider's own object, but the controller is searched for up the
// hierarchy, so a tagged child part leads to its whole vehicle.
VehicleController* forceOnEnemyCarTrigger::vehicleOf(engine::Collider& other) {
    const GameObject& o = other.gameObject();
    if (!o.compareTag(Tags::Enemy) && !o.compareTag(Tags::EnemyCollider) && !o.compareTag(Tags::AIPlayerCharacter))
        return nullptr;
    return o.getComponentInParent<VehicleController>();
}

void forceOnEnemyCarTrigger::onTriggerEnter(engine::Collider& other) {
    VehicleController* own = carController.get();
    VehicleController* car = vehicleOf(other);
    CarCrashRules* rules = own ? own->getComponent<CarCrashRules>() : nullptr;
    if (!rules || !car) return;
    auto& list = rules->enemyCars;
    GameObject* obj = &car->gameObject();
    // Several colliders of one car resolve to the same object, so the list is searched before
    // adding.
    if (std::none_of(list.begin(), list.end(), [&](const engine::Ref<GameObject>& r) { return r.get() == obj; }))
        list.emplace_back(obj);
}

void forceOnEnemyCarTrigger::onTriggerExit(engine::Collider& other) {
    VehicleController* own = carController.get();
    VehicleController* car = vehicleOf(other);
    CarCrashRules* rules = own ? own->getComponent<CarCrashRules>() : nullptr;
    if (!rules || !car) return;
    auto& list = rules->enemyCars;
    GameObject* obj = &car->gameObject();
    auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<GameObject>& r) { return r.get() == obj; });
    if (it != list.end()) list.erase(it);
}
