// One physics step with AI and game rules for 1, 8 and 32 vehicles, against bare Bullet
// stepping the same bodies (raycast vehicles plus the AI's six sensor rays) with no game code.
// "bare" uses Bullet's default vehicle raycaster (a whole-world walk per wheel ray); "fair"
// gives the bare cars the wheel raycaster the game uses (one lookup per car per step).
//
//   physics_bench                 median times of 5 runs, every side and size
//   physics_bench game N STEPS    one side and size only, for callgrind:
//   physics_bench bare N STEPS      valgrind --tool=callgrind --instr-atstart=no ...
//   physics_bench fair N STEPS
#include <btBulletDynamicsCommon.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/ArenaData.h"
#include "content/ArenaSandbox.h"
#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/internal/WheelRaycaster.h"
#include "Median.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// Untimed steps before each measurement, on the game and bare sides alike: 50 steps of 0.02 s give
// the cars one simulated second to drop onto their wheels and get moving.
constexpr int kWarmup = 50;

// Building the arena and warming up stay outside both the clock and the callgrind window, so the
// result is the mean cost of a step in microseconds.
double runGame(int vehicles, int steps, bool instrument) {
    Runtime rt;
    ArenaSandbox::build(rt, {0, vehicles, /*invulnerable=*/true});
    for (int i = 0; i < kWarmup; ++i) rt.frame(0.02f);
    if (instrument) CALLGRIND_START_INSTRUMENTATION;
    auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) rt.frame(0.02f); // one fixed step per frame
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (instrument) CALLGRIND_STOP_INSTRUMENTATION;
    return us / steps;
}

// A bare car that gathers what its wheels can reach before its wheel rays, as the game's does.
struct GatheringVehicle : btRaycastVehicle {
    // The same object that the base class casts its wheel rays through. It is held by reference,
    // so it must outlive the car.
    vehicle::WheelRaycaster& caster;
    GatheringVehicle(const btVehicleTuning& t, btRigidBody* body, vehicle::WheelRaycaster& c)
        : btRaycastVehicle(t, body, &c), caster(c) {}
    // Bullet calls this for each car during a step. The gather has to come before updateVehicle,
    // which casts the wheel rays through the caster and relies on what was gathered for this pose.
    void updateAction(btCollisionWorld*, btScalar dt) override {
        const btTransform& x = getRigidBody()->getWorldTransform();
        // Starts inside out, so the first wheel's points replace both corners whatever their
        // coordinates.
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i = 0; i < getNumWheels(); ++i) {
            const btWheelInfo& w = getWheelInfo(i);
            btVector3 a = x * w.m_chassisConnectionPointCS;
            // The ray runs from the mount along the suspension for its rest length plus the wheel
            // radius: 0.3 and 0.4 put the end 0.7 from the mount. The direction is turned by the
            // basis alone, since the full transform would also add the position.
            btVector3 e = a + x.getBasis() * w.m_wheelDirectionCS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
            lo.setMin(a);
            lo.setMin(e);
            hi.setMax(a);
            hi.setMax(e);
        }
        const btVector3 margin(0.1f, 0.1f, 0.1f);
        caster.gather(lo - margin, hi + margin);
        updateVehicle(dt);
    }
};

// The same world in Bullet alone.
struct BareWorld {
    // Only the fair side's wheel raycasters look at it (for the layer matrix of our objects,
    // of which there are none here).
    Runtime rt;
    // Stays null on the plain bare side, where build makes no WheelRaycaster that would need it.
    PhysicsWorld* engineWorld = nullptr;
    std::vector<std::unique_ptr<vehicle::WheelRaycaster>> casters;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Keeps pointers to the four objects declared above, so they must be constructed before it and
    // destroyed after it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Owns the shapes, compound children included; bodies and compounds hold only raw pointers to
    // them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btMotionState>> motions;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::vector<std::unique_ptr<btRaycastVehicle>> cars;
    btRaycastVehicle::btVehicleTuning tuning;

    // Cars and bodies are declared after the world and so are destroyed before it. Without
    // detaching them here, the world's own destructor would reach into freed bodies.
    ~BareWorld() {
        for (auto& c : cars) world.removeAction(c.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    // Takes the full size and a heading in degrees about the y axis. When a shape is passed, size
    // is ignored and the caller must keep the shape alive. The returned body belongs to bodies.
    btRigidBody* addBox(const Vector3& center, const Vector3& size, float heading, float mass,
                        btCollisionShape* shape = nullptr) {
        if (!shape) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
            shape = shapes.back().get();
        }
        btTransform t;
        t.setIdentity();
        t.setOrigin({center.x, center.y, center.z});
        t.setRotation(btQuaternion(btVector3(0, 1, 0), heading * 3.14159265f / 180.0f));
        btVector3 inertia(0, 0, 0);
        // A mass of 0 makes the body static in Bullet, and its inertia stays zero.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shape, inertia)));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    void build(int vehicles, bool fair) {
        // Comes before the global contact callbacks are set, so whatever creating the engine's
        // world installs there is overwritten.
        if (fair) engineWorld = &rt.addSystem<PhysicsWorld>();
        // Bullet's own contact mixing on both bare sides (the game's world sets its own globally).
        gCalculateCombinedFrictionCallback = &btManifoldResult::calculateCombinedFriction;
        gCalculateCombinedRestitutionCallback = &btManifoldResult::calculateCombinedRestitution;
        world.setGravity({0, -9.81f, 0});
        ArenaData a = ArenaData::loadIndex(0);
        // One unit thick and centred at -0.5, so the top of the floor lies at y = 0.
        addBox({0, -0.5f, 0}, {a.floorSize[0], 1, a.floorSize[1]}, 0, 0);
        size_t n = a.fencePoints.size();
        for (size_t i = 0; i < n; ++i) {
            auto [x0, z0] = a.fencePoints[i];
            // The modulo joins the last point back to the first and closes the fence.
            auto [x1, z1] = a.fencePoints[(i + 1) % n];
            float dx = x1 - x0, dz = z1 - z0;
            // The long side is local z, so atan2(dx, dz) gives the heading: a segment along +x
            // turns 90 degrees. Adding the thickness makes neighbours overlap at the corners: 10
            // long and 0.5 thick gives 10.5, or 0.25 past each end.
            addBox({(x0 + x1) / 2, a.fenceHeight / 2, (z0 + z1) / 2},
                   {a.fenceThickness, a.fenceHeight, std::sqrt(dx * dx + dz * dz) + a.fenceThickness},
                   std::atan2(dx, dz) * 57.2957795f, 0);
        }
        // A prop's position is at its base, so the box is raised by half its height. All of them
        // are static here.
        for (auto& p : a.props) addBox(p.position + Vector3{0, p.size.y / 2, 0}, p.size, p.heading, 0);
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        const auto& cat = VehicleData::builtIn();
        for (int i = 0; i < vehicles; ++i) {
            const VehicleData& d = cat.garage[static_cast<size_t>(i) % cat.garage.size()];
            ArenaData::Spawn s = i == 0 ? a.player : a.opponents[static_cast<size_t>(i - 1) % a.opponents.size()];
            // Once the opponent starts run out they are used again, 7 units further back each
            // time. With seven starts, car 8 takes the start of car 1 and lap 1.
            int lap = i == 0 ? 0 : (i - 1) / static_cast<int>(a.opponents.size());
            Vector3 off = Quaternion::euler(0, s.heading, 0) * Vector3{0, 0, -7.0f * static_cast<float>(lap)};
            // Two stacked boxes make the body: the lower has 55% of the height and the full
            // footprint, the upper is narrower and half as long. For a height of 1 they are 0.55
            // and 0.45 tall, and the upper centre sits 0.5 above the lower.
            float hb = d.bodySize.y * 0.55f, hc = d.bodySize.y - hb;
            auto compound = std::make_unique<btCompoundShape>();
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(d.bodySize.x, hb, d.bodySize.z) * 0.5f));
            btTransform lt;
            lt.setIdentity();
            compound->addChildShape(lt, shapes.back().get());
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(d.bodySize.x * 0.85f, hc, d.bodySize.z * 0.5f) * 0.5f));
            lt.setOrigin({0, hb / 2 + hc / 2, -d.bodySize.z * 0.05f});
            compound->addChildShape(lt, shapes.back().get());
            // Taken before the move below; moving the unique_ptr leaves the compound at the same
            // address.
            btCollisionShape* shape = compound.get();
            shapes.push_back(std::move(compound));
            btRigidBody* body = addBox({s.position.x + off.x, VehicleFactory::rideHeight(d) + 0.05f, s.position.z + off.z},
                                       {}, s.heading, d.mass, shape);
            // Keeps Bullet from putting a slow or stuck car to sleep, which would make later steps
            // cheaper and spoil the comparison.
            body->setActivationState(DISABLE_DEACTIVATION);
            std::unique_ptr<btRaycastVehicle> car;
            if (fair) {
                casters.push_back(std::make_unique<vehicle::WheelRaycaster>(*engineWorld, world, *body));
                car = std::make_unique<GatheringVehicle>(tuning, body, *casters.back());
            } else {
                car = std::make_unique<btRaycastVehicle>(tuning, body, raycaster.get());
            }
            // Right is x, up is y and forward is z, which the wheel positions and the sensor rays
            // in step rely on.
            car->setCoordinateSystem(0, 1, 2);
            float r = d.wheelRadius, mountY = -hb / 2 - 0.05f;
            for (int k = 0; k < 4; ++k) {
                // Wheels 0 and 1 are the front pair at +z, 2 and 3 the rear; even ones lie on the
                // -x side. step steers and drives by these indices, so the order matters.
                float sx = (k % 2) ? 1.0f : -1.0f, sz = k < 2 ? 1.0f : -1.0f;
                btWheelInfo& w = car->addWheel({sx * (d.bodySize.x / 2 - 0.05f), mountY, sz * (d.bodySize.z / 2 - r - 0.25f)},
                                               {0, -1, 0}, {-1, 0, 0}, d.suspension, r, tuning, k < 2);
                w.m_suspensionStiffness = d.stiffness;
                w.m_frictionSlip = d.friction;
                w.m_wheelsDampingCompression = 2.3f;
                w.m_wheelsDampingRelaxation = 4.4f;
                w.m_rollInfluence = 0.1f;
            }
            // From here on each world step also updates the car, through updateAction.
            world.addAction(car.get());
            cars.push_back(std::move(car));
        }
    }

    void step() {
        // Degrees from straight ahead, paired by index with the lengths: four long rays near the
        // front and a short one to each side.
        static const float angles[6] = {25, -25, 7, -7, 90, -90};
        static const float lengths[6] = {20, 20, 20, 20, 3, 3};
        for (auto& car : cars) {
            // The rear wheels drive and the front wheels steer, with the same constant input each
            // step, so the cars keep moving without any AI.
            car->applyEngineForce(4000, 2);
            car->applyEngineForce(4000, 3);
            car->setSteeringValue(0.2f, 0);
            car->setSteeringValue(0.2f, 1);
            // The AI's sensor rays.
            const btTransform& t = car->getChassisWorldTransform();
            btVector3 origin = t.getOrigin();
            btVector3 fwd = t.getBasis().getColumn(2);
            for (int k = 0; k < 6; ++k) {
                btVector3 dir = fwd.rotate({0, 1, 0}, angles[k] * 3.14159265f / 180.0f);
                // The hit is not used; the ray is cast only for its cost.
                btCollisionWorld::ClosestRayResultCallback cb(origin, origin + dir * lengths[k]);
                world.rayTest(origin, origin + dir * lengths[k], cb);
            }
        }
        // With 0 substeps Bullet advances once by exactly 0.02 s. Its default fixed step of 1/60 s
        // would sometimes run two steps in one call and skew the time per step.
        world.stepSimulation(0.02f, 0);
    }
};

// The world is built anew for every run, so no run starts from the state another left behind.
double runBare(int vehicles, int steps, bool instrument, bool fair) {
    BareWorld w;
    w.build(vehicles, fair);
    for (int i = 0; i < kWarmup; ++i) w.step();
    if (instrument) CALLGRIND_START_INSTRUMENTATION;
    auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) w.step();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (instrument) CALLGRIND_STOP_INSTRUMENTATION;
    return us / steps;
}

} // namespace

int main(int argc, char** argv) {
    Log::setStderrEnabled(false);
    Prefs::resetForTests();
    // Three arguments select a single instrumented run. Any side other than game or fair runs as
    // bare.
    if (argc == 4) {
        int n = std::atoi(argv[2]), steps = std::atoi(argv[3]);
        double us = std::strcmp(argv[1], "game") == 0 ? runGame(n, steps, true)
                                                      : runBare(n, steps, true, std::strcmp(argv[1], "fair") == 0);
        std::printf("%s %d vehicles: %.1f us per step\n", argv[1], n, us);
        return 0;
    }
    const int steps = 500, runs = 5;
    std::printf("median of %d runs of %d steps\n", runs, steps);
    std::printf("%-8s %12s %12s %12s %10s %10s\n", "vehicles", "game us/step", "bare us/step", "fair us/step",
                "vs bare", "vs fair");
    // The three sides take turns within each round, so a slow spell of the machine falls on all of
    // them and not on one side's median.
    for (int n : {1, 8, 32}) {
        std::vector<double> game, bare, fair;
        for (int r = 0; r < runs; ++r) {
            bare.push_back(runBare(n, steps, false, false));
            fair.push_back(runBare(n, steps, false, true));
            game.push_back(runGame(n, steps, false));
        }
        double g = median(game), b = median(bare), f = median(fair);
        // The ratios divide the game's time by the bare ones: 400 us against 200 us prints 2.00,
        // so above 1 the game is slower.
        std::printf("%-8d %12.1f %12.1f %12.1f %10.2f %10.2f\n", n, g, b, f, g / b, g / f);
    }
    return 0;
}
