#include "content/ArenaSandbox.h"

#include "content/ArenaBuilder.h"
#include "content/ContentLibrary.h"
#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "content/WeaponPrefabs.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/ShootController.h"

using namespace engine;

std::vector<Ref<GameObject>> ArenaSandbox::build(Runtime& rt, const Options& o) {
    if (!rt.getSystem<PhysicsWorld>()) rt.addSystem<PhysicsWorld>();
    if (o.withNav && !rt.getSystem<NavSystem>()) rt.addSystem<NavSystem>();
    const ContentLibrary& content = ContentLibrary::current();
    const ArenaData& arena = content.arena(o.arena);
    const auto& catalog = content.vehicles;
    std::vector<Ref<GameObject>> cars;
    rt.build([&] {
        ArenaBuilder::build(arena, o.withNav ? &ArenaBuilder::sharedCache() : nullptr);
        for (int i = 0; i < o.vehicles; ++i) {
            const VehicleData& d = catalog.garage[static_cast<size_t>(i) % catalog.garage.size()];
            ArenaData::Spawn s = i == 0 ? arena.player : arena.opponents[static_cast<size_t>(i - 1) % arena.opponents.size()];
            // Spread repeats of a spawn so cars never start inside each other.
            int lap = i == 0 ? 0 : (i - 1) / static_cast<int>(arena.opponents.size());
            Vector3 offset = Quaternion::euler(0, s.heading, 0) * Vector3{0, 0, -7.0f * static_cast<float>(lap)};
            Vector3 at{s.position.x + offset.x, VehicleFactory::rideHeight(d) + 0.05f, s.position.z + offset.z};
            GameObject& car = instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI), at,
                                          Quaternion::euler(0, s.heading, 0));
            car.setTag(i == 0 ? Tags::Player : Tags::Enemy);
            auto* ai = car.getComponent<AICarController>();
            // Patrollers need the route before they wake and pick their first waypoint.
            ai->waypointsContainer = rt.findObjectOfType<AIWaypointsContainer>();
            if (i == 0) ai->follow = AICarController::FollowType::Enemy;
            else if (i % 3 == 0) ai->follow = AICarController::FollowType::FollowWayPoints;
            if (o.invulnerable) {
                auto* h = car.getComponent<HealthScript>();
                // Large, yet small enough for a float to still register a 1.5-point hit: at 1e9 the
                // spacing of floats is 64, and every gun's damage vanished in the rounding.
                h->startingHealth = h->currentHealth = kInvulnerableHealth;
            }
            if (o.armed) {
                VehicleFactory::mountGun(car, d, i % VehicleFactory::kGunKinds, /*npc=*/i != 0);
                if (i == 0) {
                    // The hunter's gun aims itself too, at the opponents.
                    auto* gun = car.getComponentInChildren<ShootController>();
                    gun->AutoShootingMode = true;
                    gun->RotationObjects.emplace_back(gun->bulletSpwanPoint->transform().parent()->gameObject());
                }
                if (i != 0 && i % 2 == 0) WeaponPrefabs::armMissiles(car);
            }
            cars.emplace_back(car);
        }
    });
    for (auto& c : cars)
        if (auto* ai = c->getComponent<AICarController>()) ai->changePlayerType();
    return cars;
}
