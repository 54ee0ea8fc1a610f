// The AI driver on the real physics, vehicle and nav layers, headless: route following, the
// ram and back-off rhythm, the stuck check, the obstacle rays, brake zones and reversing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/vehicles/AIBrakeZone.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "support/LogCapture.h"

using namespace engine;
using Follow = AICarController::FollowType;

namespace {

constexpr float kStep = 0.02f; // one frame is one physics step in these tests
constexpr float kHalfLength = 2.1f;
// Wheel height relative to the car's origin. The navigator test expects the agent's object at this
// same local height.
constexpr float kWheelY = -0.35f;

// Calls back from the hooks of the object it sits on; its place in the attach order decides
// whether its fixedUpdate runs before or after another component's.
class AICarTestProbe : public Component {
    DERBY_COMPONENT(AICarTestProbe)
public:
    std::function<void()> onFixed;
    std::function<void(const Collision&, bool enter)> onContact;
    void fixedUpdate() override {
        if (onFixed) onFixed();
    }
    // Both contact hooks feed one callback, with enter telling them apart, so a test can time the
    // start and the end of a contact.
    void onCollisionEnter(const Collision& c) override {
        if (onContact) onContact(c, true);
    }
    void onCollisionExit(const Collision& c) override {
        if (onContact) onContact(c, false);
    }
};

using support::LogCapture;

// Plain pointers to objects made in a World's runtime: do not use them after that World is gone or
// after the object is destroyed. ai stays null when the setup has withAI false.
struct Car {
    GameObject* root = nullptr;
    VehicleController* car = nullptr;
    Rigidbody* body = nullptr;
    AICarController* ai = nullptr;
};

// Recipe for World::car. The callbacks run in the order setupCar, extra, setupAI, all inside one
// build() call. The defaults give an AI car tagged "Enemy", one metre up, facing along +z.
struct CarSetup {
    std::string name = "Car";
    std::string tag = "Enemy";
    Vector3 position{0, 1, 0}; // local to parent
    float yaw = 0;
    Transform* parent = nullptr;
    bool withAI = true;
    std::function<void(VehicleController&)> setupCar;
    std::function<void(AICarController&)> setupAI;
    std::function<void(GameObject&)> extra; // more children or components, before the AI
};

// Waypoints lie at y 0 while car origins sit near y 1, so distances between them are taken without
// height.
Vector3 flat(Vector3 v) { return {v.x, 0, v.z}; }
float flatDistance(Vector3 a, Vector3 b) { return (flat(a) - flat(b)).magnitude(); }
bool finite(float v) { return std::isfinite(v); }

// One self-contained scene. rt has to stay the first member: members are initialised in
// declaration order, and physics and nav are references to systems that the constructor adds to
// rt.
class World {
public:
    Runtime rt;
    PhysicsWorld& physics;
    NavSystem& nav;
    NavMeshGeometry geometry;

    // The frame delta equals the physics step, so runFrames(n) gives n steps and the tests can
    // turn seconds into step counts.
    World() : physics(rt.addSystem<PhysicsWorld>()), nav(rt.addSystem<NavSystem>()) { rt.setFrameDelta(kStep); }

    // Adds a collider and no Rigidbody. The nav mesh does not learn of the box unless the caller
    // also adds it to geometry, so a test can put up a wall that the route planning ignores.
    GameObject& box(const std::string& name, Vector3 center, Vector3 size, float yaw = 0,
                    const std::string& tag = "Untagged", bool trigger = false) {
        GameObject* out = nullptr;
        rt.build([&] {
            GameObject& o = rt.createObject(name);
            o.setTag(tag);
            o.transform().setPosition(center);
            o.transform().setRotation(Quaternion::euler(0, yaw, 0));
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(size);
            c.setTrigger(trigger);
            out = &o;
        });
        return *out;
    }

    // Ground with its top at y = 0; fences at +-60 tagged "Fence".
    void arena(bool fences = true) {
        box("Ground", {0, -0.5f, 0}, {120, 1, 120}, 0, "Ground");
        geometry.addBox({0, -0.5f, 0}, {120, 1, 120});
        if (!fences) return;
        // A centre at 60.5 with a thickness of 1 puts the inner face at 60. The length of 122
        // reaches 61 on both sides, which closes the corners.
        const Vector3 walls[4][2] = {{{0, 1.5f, 60.5f}, {122, 3, 1}},
                                     {{0, 1.5f, -60.5f}, {122, 3, 1}},
                                     {{60.5f, 1.5f, 0}, {1, 3, 122}},
                                     {{-60.5f, 1.5f, 0}, {1, 3, 122}}};
        for (auto& w : walls) {
            box("Fence", w[0], w[1], 0, "Fence");
            geometry.addBox(w[0], w[1], Quaternion::identity(), NavMeshGeometry::kObstacle);
        }
    }

    // Call this after arena(): it bakes what geometry holds at that moment. ASSERT_TRUE returns
    // from the enclosing function, so that function has to be void, and a failed bake leaves only
    // this method, not the calling test.
    void bakeNavMesh() {
        std::string error;
        auto mesh = NavMesh::build(geometry, {}, &error);
        ASSERT_TRUE(mesh) << error;
        nav.setNavMesh(mesh);
    }

    // Makes one child object per point, in the order given, which is the order the car drives them
    // in. An empty list is allowed and gives a container without waypoints.
    AIWaypointsContainer& route(const std::vector<Vector3>& points) {
        AIWaypointsContainer* out = nullptr;
        rt.build([&] {
            GameObject& o = rt.createObject("Waypoints");
            auto& c = o.addComponent<AIWaypointsContainer>();
            for (size_t i = 0; i < points.size(); ++i) {
                GameObject& w = rt.createObject("Waypoint" + std::to_string(i), &o.transform());
                w.transform().setPosition(points[i]);
                c.waypoints.emplace_back(w);
            }
            out = &c;
        });
        return *out;
    }

    // The box is a trigger, so the car drives through it instead of hitting it. targetSpeed is on
    // the same km/h scale as the controller's speed, and 0 is a valid value with a test of its
    // own.
    GameObject& brakeZone(Vector3 center, Vector3 size, float targetSpeed) {
        GameObject& z = box("BrakeZone", center, size, 0, "Untagged", true);
        z.addComponent<AIBrakeZone>().targetSpeed = targetSpeed;
        return z;
    }

    // The attach order matters here: the AI comes last, so a probe attached by extra, or made
    // before this call, runs ahead of it, and a probe made after this call runs behind it.
    Car car(const CarSetup& s) {
        Car c;
        rt.build([&] {
            GameObject& root = rt.createObject(s.name, s.parent);
            root.setTag(s.tag);
            root.transform().setLocalPosition(s.position);
            root.transform().setLocalRotation(Quaternion::euler(0, s.yaw, 0));
            auto& body = root.addComponent<Rigidbody>();
            body.setMass(1400);
            // A centre of mass below the origin makes the car harder to tip over in turns and
            // rams.
            body.setCenterOfMass({0, -0.3f, 0});
            root.addComponent<BoxCollider>().setSize({1.8f, 0.8f, 2 * kHalfLength});
            auto& vc = root.addComponent<VehicleController>();
            struct Wheel {
                const char* name;
                float x, z;
                bool front;
                // A pointer to the controller's member for this wheel, so that one loop can fill
                // four differently named fields.
                Ref<WheelCollider> VehicleController::*slot;
            };
            // The front axle is at z 1.35 and the rear one at -1.35. Front wheels steer and rear
            // wheels drive, as power is the negation of front.
            const Wheel wheels[] = {{"FrontLeftWheel", -0.85f, 1.35f, true, &VehicleController::FrontLeftWheelCollider},
                                    {"FrontRightWheel", 0.85f, 1.35f, true, &VehicleController::FrontRightWheelCollider},
                                    {"RearLeftWheel", -0.85f, -1.35f, false, &VehicleController::RearLeftWheelCollider},
                                    {"RearRightWheel", 0.85f, -1.35f, false, &VehicleController::RearRightWheelCollider}};
            for (const Wheel& w : wheels) {
                GameObject& wo = rt.createObject(w.name, &root.transform());
                wo.transform().setLocalPosition({w.x, kWheelY, w.z});
                auto& wc = wo.addComponent<WheelCollider>();
                wc.radius = 0.35f;
                wc.steer = w.front;
                wc.power = !w.front;
                vc.*(w.slot) = &wc;
            }
            // Runs when all four wheel slots are filled and before the AI exists, so the AI meets
            // the controller as the test wants it, for example already in reverse.
            if (s.setupCar) s.setupCar(vc);
            if (s.extra) s.extra(root);
            if (s.withAI) {
                auto& ai = root.addComponent<AICarController>();
                // The fields must be set within the same build: the tests expect the AI to have
                // found its target, or logged a missing route, by the time car() returns.
                if (s.setupAI) s.setupAI(ai);
                c.ai = &ai;
            }
            c.root = &root;
            c.car = &vc;
            c.body = &body;
        });
        return c;
    }

    // A parked target: a car whose controller takes no input.
    Car parkedPlayer(Vector3 at, float yaw = 0) {
        CarSetup s;
        s.name = "PlayerCar";
        s.tag = "Player";
        s.position = at;
        s.yaw = yaw;
        s.withAI = false;
        s.setupCar = [](VehicleController& vc) { vc.canControl = false; };
        return car(s);
    }

    // Without an argument the probe gets an object of its own, which is enough for onFixed. For
    // contacts it has to sit on the car, because the hooks report the collisions of the object
    // they are on.
    AICarTestProbe& probe(GameObject* on = nullptr) {
        AICarTestProbe* p = nullptr;
        rt.build([&] {
            GameObject& o = on ? *on : rt.createObject("Probe");
            p = &o.addComponent<AICarTestProbe>();
        });
        return *p;
    }

    void steps(int n) { rt.runFrames(n); }
    // Rounded to the nearest step, because the quotient can land just beside a whole number and
    // truncation would then lose a step. 0.48 s gives 24 steps.
    void seconds(double s) { steps(static_cast<int>(std::llround(s / kStep))); }
    double now() const { return Time::time(); }
};

// ---------------------------------------------------------------- chase, ram and back off

// The target stands broadside on the first leg of the route, 40 m ahead of the chaser.
struct ChaseScene {
    // One contact event with the target: t is the scene time in seconds, and enter is false when
    // the contact ends.
    struct Contact {
        double t;
        bool enter;
    };
    World w;
    Car target, chaser;
    AIWaypointsContainer* route = nullptr;
    std::vector<Contact> contacts;
    const Vector3 targetAt{0, 1, 0};

    // speedLimit is in km/h, and 0 leaves the limit off. Target and route are made before the
    // chaser on purpose: the AI picks its destination at creation, and it is not handed the route
    // but has to find it.
    explicit ChaseScene(float speedLimit) {
        w.arena();
        w.bakeNavMesh();
        target = w.parkedPlayer(targetAt, 90);
        route = &w.route({{0, 0, 35}, {35, 0, 35}, {35, 0, -45}, {0, 0, -45}});
        CarSetup s;
        s.position = {0, 1, -40};
        s.setupCar = [](VehicleController& vc) { vc.maxReverseSpeed = 15; }; // backing off never reaches 20 km/h
        s.setupAI = [&](AICarController& ai) {
            ai.follow = Follow::Player;
            ai.nextWaypointPassRadius = 8;
            ai.limitSpeed = speedLimit > 0;
            if (speedLimit > 0) ai.maximumSpeed = speedLimit;
        };
        chaser = w.car(s);
        // The lambda keeps a pointer to this scene, so a ChaseScene must stay where it was built
        // and not be copied or moved. Contacts with anything but the target, such as the ground,
        // are dropped.
        w.probe(chaser.root).onContact = [this](const Collision& c, bool enter) {
            if (&c.gameObject() == target.root) contacts.push_back({w.now(), enter});
        };
    }
    float distance() const {
        return Vector3::distance(chaser.root->transform().position(), target.root->transform().position());
    }
    // Steps until the first contact with the target; its time, or -1.
    double runToContact(double limitSeconds) {
        // The bound turns seconds into steps: 15 s is about 750 steps of 0.02 s. The loop stops
        // early at the first recorded event.
        for (int i = 0; i < limitSeconds / kStep && contacts.empty(); ++i) w.steps(1);
        return contacts.empty() ? -1 : contacts.front().t;
    }
};

// Runs the chase in phases, each loop ending on the event that opens the next one: closer than 15
// m, first contact, direction back to 1, second contact. The loop bounds are seconds times 50
// steps, so a phase that never ends fails its assertion instead of hanging.
TEST(AICarChaseTest, FollowsRouteBeyondFifteenMetresThenRamsAndBacksOff) {
    ChaseScene sc(30); // a 30 km/h limit: the ram leaves it below 20 km/h, so the reverse holds
    World& w = sc.w;
    Car& chaser = sc.chaser;
    ASSERT_EQ(chaser.ai->CarDestination.get(), sc.target.root);
    ASSERT_NEAR(sc.distance(), 40.0f, 1e-4f);
    const Vector3 firstWaypoint = sc.route->waypoints[0]->transform().position();

    // Beyond 15 m the route is followed: the agent is given the waypoint, not the target.
    double closedAt = -1;
    int farSteps = 0, farStepsForWaypoint = 0;
    for (int i = 0; i < 20 * 50 && closedAt < 0; ++i) {
        w.steps(1);
        if (sc.distance() < 15) {
            closedAt = w.now();
        } else if (i > 0) {
            ++farSteps;
            // Adding the bool counts the steps whose destination lay within 1 m of the waypoint.
            // Equality with farSteps below then means that no counted step aimed elsewhere.
            farStepsForWaypoint += flatDistance(chaser.ai->navigator->destination(), firstWaypoint) < 1.0f;
        }
    }
    ASSERT_GT(closedAt, 0) << "never came within 15 m";
    // Keeps the equality on the next line from passing on an empty or tiny sample.
    EXPECT_GT(farSteps, 25);
    EXPECT_EQ(farStepsForWaypoint, farSteps);
    EXPECT_EQ(chaser.ai->currentWaypoint, 0);
    std::printf("[ chase ] below 15 m after %.2f s at %.1f km/h\n", closedAt, chaser.car->speed);

    // Below 15 m it drives at the target and rams it.
    int closeSteps = 0, closeStepsForTarget = 0;
    float rammingSpeed = 0;
    for (int i = 0; i < 10 * 50 && sc.contacts.empty(); ++i) {
        // Read before the step, because after the step that brings the contact the impact has
        // already changed the speed.
        rammingSpeed = chaser.car->speed;
        w.steps(1);
        // The half metre below 15 is a margin. At 30 km/h the car covers about 0.17 m a step, so
        // at 14.5 m its latest decision was already made inside 15 m.
        if (sc.contacts.empty() && sc.distance() < 14.5f) {
            ++closeSteps;
            closeStepsForTarget +=
                flatDistance(chaser.ai->navigator->destination(), sc.target.root->transform().position()) < 1.0f;
        }
    }
    ASSERT_FALSE(sc.contacts.empty()) << "never touched the target";
    const double rammedAt = sc.contacts.front().t;
    EXPECT_TRUE(sc.contacts.front().enter);
    // Checked with no step in between: the loop above stopped on the step that brought the
    // contact, so the reverse has to come in that same step.
    EXPECT_EQ(chaser.car->direction, -1) << "reverses at the contact";
    EXPECT_GT(closeSteps, 10);
    EXPECT_EQ(closeStepsForTarget, closeSteps);
    std::printf("[ chase ] rammed at %.2f s (%.2f s after closing in) at %.1f km/h\n", rammedAt, rammedAt - closedAt,
                rammingSpeed);

    // Backing off: reverse until 1.5 s after a contact ended, then forward again.
    double forwardAt = -1;
    float maxReverseKmh = 0;
    for (int i = 0; i < 8 * 50 && forwardAt < 0; ++i) {
        w.steps(1);
        if (chaser.car->direction == -1) maxReverseKmh = std::max(maxReverseKmh, chaser.car->speed);
        if (chaser.car->direction == 1) forwardAt = w.now();
    }
    ASSERT_GT(forwardAt, 0) << "never drove forward again";
    EXPECT_GT(flatDistance(sc.target.root->transform().position(), sc.targetAt), 0.05f) << "the ram pushed the target";
    EXPECT_LT(maxReverseKmh, 20.0f) << "the speed rule did not end this reverse";
    EXPECT_LT(chaser.ai->resetTime, 1.2f) << "nor the stuck check";
    double exitAt = -1;
    for (const auto& c : sc.contacts) {
        // The cars can touch several times, so this looks for the contact end that explains the
        // change. An end at 6.00 s fits a change at 7.50 s, give or take one and a half steps
        // (0.03 s). With no match exitAt stays -1 and the check after the loop fails.
        if (!c.enter && std::fabs(forwardAt - (c.t + 1.5)) <= kStep * 1.5) exitAt = c.t;
        if (!c.enter) {
            // If the 1.5 s after some contact end had run out clearly before forwardAt, that timer
            // should already have turned the car forward.
            EXPECT_GE(c.t + 1.5, forwardAt - kStep * 1.5) << "no earlier timer was due";
        }
    }
    EXPECT_GT(exitAt, 0) << "forward again at " << forwardAt << " s, not 1.5 s after a contact ended";
    std::printf("[ chase ] contact ended at %.2f s, forward again at %.2f s (%zu contact events), reversed at up to "
                "%.1f km/h\n",
                exitAt, forwardAt, sc.contacts.size(), maxReverseKmh);

    // And it charges again.
    double again = -1;
    for (int i = 0; i < 10 * 50 && again < 0; ++i) {
        // Remembers how many events there were, so that only those added by this step are scanned
        // and the first ram is not counted again.
        const size_t before = sc.contacts.size();
        w.steps(1);
        for (size_t k = before; k < sc.contacts.size(); ++k)
            if (sc.contacts[k].enter) again = sc.contacts[k].t;
    }
    EXPECT_GT(again, forwardAt) << "no second ram";
    std::printf("[ chase ] second ram at %.2f s\n", again);
}

TEST(AICarChaseTest, RamAtSpeedIsEndedByTheTwentyKmhRule) {
    ChaseScene sc(0); // no limit: it hits hard and is still above 20 km/h after the impact
    const double rammedAt = sc.runToContact(15);
    ASSERT_GT(rammedAt, 0);
    EXPECT_EQ(sc.chaser.car->direction, -1);
    const float speedAfterImpact = sc.chaser.car->speed;
    // The contact sets the reverse, and the speed rule can act at the AI's next decision, hence
    // one step and no more.
    sc.w.steps(1);
    // The speed rule applies only if the impact left the car at 20 km/h or more, so the next
    // step's direction is checked only then.
    if (speedAfterImpact >= 20) {
        EXPECT_EQ(sc.chaser.car->direction, 1) << "any movement at 20 km/h or more ends a reverse";
    }
    std::printf("[ chase ] unlimited ram at %.2f s; %.1f km/h after the impact, direction %d one step later\n",
                rammedAt, speedAfterImpact, sc.chaser.car->direction);
}

TEST(AICarChaseTest, FlagChasesPlayerAtFifteenMetresOrLessElseTheFlag) {
    World w;
    w.arena();
    w.bakeNavMesh();
    GameObject* flag = nullptr;
    GameObject* player = nullptr;
    w.rt.build([&] {
        flag = &w.rt.createObject("Flag");
        flag->setTag("Flag");
        flag->transform().setPosition({-30, 0, 30});
        player = &w.rt.createObject("PlayerMarker");
        player->setTag("Player");
        // The car starts at the origin at the same height, y 1, so at its first decision, before
        // physics moves it, the distance is exactly 15. The check below pins the boundary: 15 m
        // still belongs to the player.
        player->transform().setPosition({15, 1, 0}); // exactly 15 m
    });
    CarSetup s;
    s.setupAI = [](AICarController& ai) { ai.follow = Follow::Flag; };
    Car c = w.car(s);
    EXPECT_EQ(c.ai->Flag.get(), flag);
    w.steps(1);
    EXPECT_EQ(c.ai->CarDestination.get(), player) << "at most 15 m: the player";
    // 40 m is out of range again. One step is enough to switch back, so the choice is made anew
    // and not kept from the step before.
    player->transform().setPosition({40, 1, 0});
    w.steps(1);
    EXPECT_EQ(c.ai->CarDestination.get(), flag);
}

// ---------------------------------------------------------------- stuck check

struct StuckRun {
    std::vector<double> t;
    std::vector<int> direction;
    std::vector<float> speed, resetTime;
};

// A car against a wall ahead (and, when boxed, one behind), driving for a waypoint beyond it.
// Recorded by a probe after the AI, so each entry is what the AI decided that step.
StuckRun runAgainstWall(World& w, bool boxed, double seconds, const std::string& wallTag = "Untagged") {
    w.arena();
    w.bakeNavMesh(); // the walls are not in the mesh: the agent points straight through
    // The wall is 1 m deep, so its near face is at 2.11 while the nose is at 2.10. With 1 cm of
    // room the car counts as stuck from its first step. WallBehind mirrors this at the tail.
    w.box("Wall", {0, 1.5f, kHalfLength + 0.5f + 0.01f}, {8, 3, 1}, 0, wallTag);
    if (boxed) w.box("WallBehind", {0, 1.5f, -kHalfLength - 0.5f - 0.01f}, {8, 3, 1});
    AIWaypointsContainer& route = w.route({{0, 0, 45}});
    CarSetup s;
    s.position = {0, 0.95f, 0};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 5;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    StuckRun r;
    AICarTestProbe& after = w.probe();
    after.onFixed = [&] {
        r.t.push_back(w.now());
        r.direction.push_back(c.car->direction);
        r.speed.push_back(c.car->speed);
        r.resetTime.push_back(c.ai->resetTime);
    };
    w.seconds(seconds);
    // The callback holds references to r and c, which end with this function, while the probe
    // lives on in w. Without this line a later step would call into dead variables.
    after.onFixed = nullptr;
    return r;
}

// Returns -1 when the direction does not occur from that step on, so callers assert on the result
// before they use it as an index.
int firstIndex(const StuckRun& r, int direction, size_t from = 0) {
    for (size_t i = from; i < r.direction.size(); ++i)
        if (r.direction[i] == direction) return static_cast<int>(i);
    return -1;
}

// Seconds of stuck time after step i when the car was stuck from the first step.
double stuckSeconds(int i) { return (i + 1) * static_cast<double>(kStep); }

TEST(AICarStuckTest, NoseAgainstAWallReversesAfterOnePointTwoSeconds) {
    World w;
    StuckRun r = runAgainstWall(w, false, 2.0);
    const int rev = firstIndex(r, -1);
    // At least 1, not 0, because the step before it is read below.
    ASSERT_GE(rev, 1) << "never reversed";
    const auto at = static_cast<size_t>(rev);
    // Both sides of the boundary: one step short of 1.2 s still forward, 1.2 s reverses.
    EXPECT_LT(r.resetTime[at - 1], 1.2f);
    EXPECT_EQ(r.direction[at - 1], 1);
    EXPECT_GE(r.resetTime[at], 1.2f - 1e-4f);
    // Index 59 is the sixtieth step, and 60 * 0.02 is 1.2 s. The tolerance of one step is for
    // float rounding in the summed stuck time, which can move the crossing to the neighbouring
    // step.
    EXPECT_NEAR(stuckSeconds(rev), 1.2, kStep * 1.01) << "stuck from the first step";
    for (int i = 0; i < rev; ++i) EXPECT_EQ(r.direction[static_cast<size_t>(i)], 1);
    std::printf("[ stuck ] reversed after %.2f s stuck\n", stuckSeconds(rev));
}

TEST(AICarStuckTest, ReverseEndsAtTwentyKmh) {
    World w;
    StuckRun r = runAgainstWall(w, false, 6.0);
    const int rev = firstIndex(r, -1);
    ASSERT_GE(rev, 0);
    const int fwd = firstIndex(r, 1, static_cast<size_t>(rev));
    ASSERT_GE(fwd, 0) << "still reversing";
    float before = 0;
    // The range stops before fwd, so this is the top speed over the reversing steps alone. It has
    // to stay below 20 while the step that switches is at 20 or more, which pins the threshold
    // from both sides.
    for (int i = rev; i < fwd; ++i) before = std::max(before, r.speed[static_cast<size_t>(i)]);
    EXPECT_LT(before, 20.0f);
    EXPECT_GE(r.speed[static_cast<size_t>(fwd)], 20.0f) << "ended by the speed, not the 6 s";
    EXPECT_LT(stuckSeconds(fwd), 6.0);
    EXPECT_FLOAT_EQ(r.resetTime[static_cast<size_t>(fwd)], 0.0f);
    std::printf("[ stuck ] reversed for %.2f s, forward again at %.1f km/h\n", (fwd - rev) * kStep,
                r.speed[static_cast<size_t>(fwd)]);
}

// The stuck time is not cleared when the reverse begins: about 1.2 s go by pressing forward and
// 4.8 s pressing backward, 6 s in all. Only the change back to forward sets it to 0.
TEST(AICarStuckTest, BoxedInGoesForwardAgainAfterSixSecondsOfStuckTime) {
    World w;
    StuckRun r = runAgainstWall(w, true, 7.0);
    const int rev = firstIndex(r, -1);
    ASSERT_GE(rev, 0);
    const int fwd = firstIndex(r, 1, static_cast<size_t>(rev));
    ASSERT_GE(fwd, 1) << "never gave up the reverse";
    // Rules out the speed rule as the reason for the change, so that the 6 s limit is what is
    // left.
    for (int i = rev; i < fwd; ++i) ASSERT_LT(r.speed[static_cast<size_t>(i)], 20.0f);
    const auto at = static_cast<size_t>(fwd);
    EXPECT_EQ(r.direction[at - 1], -1);
    EXPECT_LT(r.resetTime[at - 1], 6.0f);
    // The last reversing step must be within one step of the limit, so at 5.98 s or later, less a
    // little for rounding.
    EXPECT_GE(r.resetTime[at - 1], 6.0f - kStep - 1e-4f);
    EXPECT_FLOAT_EQ(r.resetTime[at], 0.0f);
    EXPECT_NEAR(stuckSeconds(fwd), 6.0, kStep * 1.01);
    std::printf("[ stuck ] boxed in: forward again after %.2f s stuck\n", stuckSeconds(fwd));
}

TEST(AICarStuckTest, FenceContactReversesAtOnce) {
    World w;
    // Same layout as the first stuck test, only with the wall tagged "Fence", so the quicker
    // reverse comes from the tag.
    StuckRun r = runAgainstWall(w, false, 0.5, "Fence");
    const int rev = firstIndex(r, -1);
    ASSERT_GE(rev, 0) << "no reverse at the fence";
    EXPECT_LT(stuckSeconds(rev), 0.2) << "the contact, not the stuck check";
    EXPECT_LT(r.resetTime[static_cast<size_t>(rev)], 1.2f);
}

// After a ram the car backs off; with a wall right behind it stands still while reversing, so
// its stuck time passes 1.2 s. The stuck check's reverse is a change it makes once, not a hold:
// 1.5 s after the ram contact ends the car charges again instead of pressing into the wall
// until the 6 s give-up (a car rammed against a wall stood still for 12 s in a soak run).
TEST(AICarStuckTest, BackedIntoAWallAfterARamChargesAgainOnceTheContactHasEnded) {
    World w;
    w.arena();
    w.bakeNavMesh();
    w.box("WallBehind", {0, 1.5f, -kHalfLength - 0.5f - 0.01f}, {8, 3, 1});
    // The near face is at 2.9, which leaves the nose 0.8 m to run up, while the tail has only 1 cm
    // behind it. The "Player" tag makes the touch a ram, although the AI is driving for the
    // waypoint beyond.
    w.box("Target", {0, 1.5f, kHalfLength + 0.8f + 0.5f}, {8, 3, 1}, 0, "Player");
    AIWaypointsContainer& route = w.route({{0, 0, 45}});
    CarSetup s;
    s.position = {0, 0.95f, 0};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 5;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    double endedAt = -1;
    w.probe(c.root).onContact = [&](const Collision& col, bool enter) {
        // The check on endedAt keeps the first end of contact, from which the 1.5 s are measured.
        if (!enter && endedAt < 0 && col.gameObject().name() == "Target") endedAt = w.now();
    };
    StuckRun r;
    // A second probe on its own object: the one on the car reports contacts, and this one records
    // what the AI decided in each step.
    AICarTestProbe& after = w.probe();
    after.onFixed = [&] {
        r.t.push_back(w.now());
        r.direction.push_back(c.car->direction);
        r.speed.push_back(c.car->speed);
        r.resetTime.push_back(c.ai->resetTime);
    };
    w.seconds(5.0);
    after.onFixed = nullptr;
    ASSERT_GT(endedAt, 0) << "the ram contact never ended";
    const int rev = firstIndex(r, -1);
    ASSERT_GE(rev, 0) << "the ram did not reverse";
    const int fwd = firstIndex(r, 1, static_cast<size_t>(rev));
    ASSERT_GE(fwd, 1) << "still reversing after 5 s";
    const auto at = static_cast<size_t>(fwd);
    ASSERT_GE(r.resetTime[at - 1], 1.2f) << "the stuck time never reached the reverse: no case";
    // One step of slack at either end, since both the contact end and the change of direction are
    // only seen at whole steps.
    EXPECT_NEAR(r.t[at] - endedAt, 1.5, 2.01 * kStep) << "forward again 1.5 s after the contact";
    EXPECT_LT(r.resetTime[at - 1], 5.0f) << "not the 6 s give-up";
    std::printf("[ stuck ] rammed, backed into the wall, forward again %.2f s after the contact (stuck %.2f s)\n",
                r.t[at] - endedAt, r.resetTime[at - 1]);
}

// Pinned with its tail on a fence (pushed there, or backed into it), the car drives away
// from it: a contact behind is no ram, and backing off would only press it into the fence.
TEST(AICarStuckTest, FenceContactBehindDoesNotReverse) {
    World w;
    w.arena();
    w.bakeNavMesh();
    // The near face lies at -2.08 and the tail at -2.10, so the two overlap by 2 cm and the
    // contact is there from the start.
    w.box("FenceBehind", {0, 1.5f, -kHalfLength - 0.5f + 0.02f}, {8, 3, 1}, 0, "Fence");
    AIWaypointsContainer& route = w.route({{0, 0, 45}});
    CarSetup s;
    s.position = {0, 0.95f, 0};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 5;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    bool touched = false, reversed = false;
    w.probe(c.root).onContact = [&](const Collision& col, bool enter) {
        if (enter && col.gameObject().name() == "FenceBehind") touched = true;
    };
    AICarTestProbe& after = w.probe();
    // Latched over the whole run: a single reversing step is enough to fail the test.
    after.onFixed = [&] { reversed = reversed || c.car->direction == -1; };
    w.seconds(1.0);
    after.onFixed = nullptr;
    EXPECT_TRUE(touched) << "the fence never touched the car";
    EXPECT_FALSE(reversed);
    EXPECT_GT(c.root->transform().position().z, 1.0f) << "drove away from the fence";
}

// ---------------------------------------------------------------- obstacle rays

struct RayObstacle {
    float angle;    // degrees, positive to the right of the car
    float distance; // from the ray origin to the near face
    bool trigger = false;
    int layer = 0;
};

// One row of the table. expected is compared with rayInput, overrides with ignoreWaypointNow and
// counted with raycasting. tweak changes the setup before the car is built.
struct RayCase {
    const char* name;
    std::vector<RayObstacle> obstacles;
    float expected;
    bool overrides;
    bool counted;
    std::function<void(CarSetup&)> tweak = nullptr;
};

// The defaults differ from the result of a sensing without hits, which is 0, false, false.
struct Sensed {
    float rayInput = 99;
    bool ignoreWaypointNow = true, raycasting = true;
    bool ownColliderOnTheRightIsHit = false;
};

// One sensing on a car at rest; each obstacle is a thin box square to its ray.
Sensed senseOnce(const RayCase& rc) {
    World w;
    w.arena(false);
    CarSetup s;
    s.setupAI = [](AICarController& ai) { ai.follow = Follow::Player; }; // no player: no steering
    // A tweak that assigns setupAI replaces the lambda above, so the ones in the table set follow
    // again themselves.
    if (rc.tweak) rc.tweak(s);
    Car c = w.car(s);
    // Takes the car's centre for x and z and the front wheel's height for y. Obstacle distances
    // are measured from this point, so it has to match the point the AI casts from, or the
    // expected values shift.
    const Vector3 origin{c.root->transform().position().x, c.car->FrontLeftWheelCollider->transform().position().y,
                         c.root->transform().position().z};
    const float heading = c.root->transform().eulerAngles().y;
    for (const RayObstacle& o : rc.obstacles) {
        const float yaw = heading + o.angle;
        const Vector3 dir = Quaternion::euler(0, yaw, 0) * Vector3::forward();
        // Near boxes have to be narrow to stay out of the neighbouring ray. At 0.3 m, a ray 18
        // degrees away (7 against 25) passes 0.097 m to the side: a half width of 0.075 misses it,
        // while 0.2 would be hit as well.
        const float thick = 0.2f, wide = o.distance < 1 ? 0.15f : 0.4f;
        // The centre is pushed out by half the thickness, so that the near face is at exactly
        // o.distance.
        GameObject& b = w.box("Obstacle", origin + dir * (o.distance + thick / 2), {wide, 2, thick}, yaw, "Untagged",
                              o.trigger);
        b.setLayer(o.layer);
    }
    Sensed out;
    RaycastHit hit;
    // A separate ray to the right, cast before the AI runs, tells whether a child of the car is in
    // reach. hit is read only when the ray struck something, so the order of the two conditions
    // matters.
    out.ownColliderOnTheRightIsHit = Physics::raycast(origin, c.root->transform().right(), 3, hit) &&
                                     hit.collider->gameObject().transform().parent() == &c.root->transform();
    w.steps(1);
    out.rayInput = c.ai->rayInput;
    out.ignoreWaypointNow = c.ai->ignoreWaypointNow;
    out.raycasting = c.ai->raycasting;
    return out;
}

TEST(AICarRayTest, ObstacleRayTable) {
    // The numbers follow weight * (1 - distance / length), negative for a hit on the right. Tight
    // rays (7 degrees) have weight 1 over 20 m, wide ones (25) 0.5 over 20 m, side ones (90) 1
    // over 3 m. The sum overrides the route once its size passes 0.5: tight at 10.05 m gives
    // -0.4975 and does not, at 9.95 m it gives -0.5025 and does. Two hits that cancel to 0 still
    // count as hits.
    const std::vector<RayCase> cases = {
        {"no hit", {}, 0.0f, false, false},
        {"wide right near 0", {{25, 0.3f}}, -0.5f * (1 - 0.3f / 20), false, true},
        {"wide left at half", {{-25, 10}}, 0.25f, false, true},
        {"tight right just past half", {{7, 10.05f}}, -(1 - 10.05f / 20), false, true},
        {"tight right just inside half", {{7, 9.95f}}, -(1 - 9.95f / 20), true, true},
        {"tight left just past half", {{-7, 10.05f}}, 1 - 10.05f / 20, false, true},
        {"side right close", {{90, 1.2f}}, -0.6f, true, true},
        {"side left", {{-90, 2.25f}}, 0.25f, false, true},
        {"wide and tight right sum", {{25, 5}, {7, 15}}, -0.375f - 0.25f, true, true},
        {"both tight rays cancel", {{7, 6}, {-7, 6}}, 0.0f, false, true},
        {"a trigger never counts", {{7, 5, true}}, 0.0f, false, false},
        {"a layer outside the mask", {{7, 5, false, 8}}, 0.0f, false, false,
         [](CarSetup& s) {
             s.setupAI = [](AICarController& ai) {
                 ai.follow = Follow::Player;
                 ai.obstacleLayers = kAllLayers & ~layerBit(8);
             };
         }},
        {"own collider on the right", {}, 0.0f, false, false,
         [](CarSetup& s) {
             s.extra = [](GameObject& root) {
                 GameObject& mirror = Runtime::get().createObject("Mirror", &root.transform());
                 // The box spans x 1.1 to 1.7, outside the body's half width of 0.9 and at wheel
                 // height, so it stands in the path of the 3 m side ray. The expected 0 means that
                 // the AI skips it.
                 mirror.transform().setLocalPosition({1.4f, kWheelY, 0});
                 mirror.addComponent<BoxCollider>().setSize({0.6f, 0.3f, 0.3f});
             };
         }},
        {"zero-length rays", {{7, 5}}, 0.0f, false, false,
         [](CarSetup& s) {
             s.setupAI = [](AICarController& ai) {
                 ai.follow = Follow::Player;
                 // distance / length would divide by zero here. The case expects the ray to drop
                 // out with an exact 0, even though an obstacle stands in its direction.
                 ai.tightRayLength = 0;
             };
         }},
    };
    for (const RayCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        const Sensed got = senseOnce(rc);
        if (!rc.counted) {
            EXPECT_EQ(got.rayInput, 0.0f) << "exactly 0";
        }
        EXPECT_NEAR(got.rayInput, rc.expected, 2e-4f);
        EXPECT_EQ(got.ignoreWaypointNow, rc.overrides);
        EXPECT_EQ(got.raycasting, rc.counted);
        // Checks the premise of this case: with the box out of the ray's reach, the expected 0
        // would prove nothing.
        if (std::string(rc.name) == "own collider on the right") {
            EXPECT_TRUE(got.ownColliderOnTheRightIsHit) << "the side ray does reach the car's own collider";
        }
    }
}

TEST(AICarRayTest, VehicleUnderAMovedParentSensesFromItsWorldPose) {
    World w;
    w.arena(false);
    GameObject* level = nullptr;
    w.rt.build([&] {
        level = &w.rt.createObject("Level");
        level->transform().setPosition({20, 0, 20});
        level->transform().setRotation(Quaternion::euler(0, 90, 0));
    });
    CarSetup s;
    s.parent = &level->transform();
    s.position = {5, 1, 0};
    s.setupAI = [](AICarController& ai) { ai.follow = Follow::Player; };
    Car c = w.car(s);
    const Vector3 pos = c.root->transform().position();
    // A yaw of 90 turns the parent's local +x into world -z, so the local offset of 5 gives x 20
    // and z 20 - 5 = 15. Sensing from the local position instead would look from the wrong place.
    ASSERT_NEAR(pos.x, 20, 1e-4f);
    ASSERT_NEAR(pos.z, 15, 1e-4f);
    const Vector3 origin{pos.x, c.car->FrontLeftWheelCollider->transform().position().y, pos.z};
    const float yaw = c.root->transform().eulerAngles().y + 7;
    const Vector3 dir = Quaternion::euler(0, yaw, 0) * Vector3::forward();
    // The box is 0.2 deep, so a centre at 8.1 puts the near face at 8.0. The tight ray then gives
    // -(1 - 8 / 20) = -0.6, past 0.5, so it also overrides the route.
    w.box("Obstacle", origin + dir * 8.1f, {0.4f, 2, 0.2f}, yaw);
    w.steps(1);
    EXPECT_NEAR(c.ai->rayInput, -(1 - 8.0f / 20), 2e-4f) << "own colliders skipped, the obstacle seen";
    EXPECT_TRUE(c.ai->ignoreWaypointNow);
}

// ---------------------------------------------------------------- brake zones

TEST(AICarBrakeZoneTest, SpeedSettlesNearTheTargetAndLeavingClearsIt) {
    World w;
    w.arena();
    w.bakeNavMesh();
    w.brakeZone({0, 2, 0}, {20, 4, 70}, 30); // z from -35 to 35
    AIWaypointsContainer& route = w.route({{0, 0, 52}, {0, 0, -52}});
    CarSetup s;
    s.position = {0, 1, -55};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 6;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    float entrySpeed = -1, lo = 1e9f, hi = 0;
    double sum = 0;
    int samples = 0;
    bool clearedAfter = false, setInside = true;
    for (int i = 0; i < 20 * 50; ++i) {
        w.steps(1);
        const float z = c.root->transform().position().z;
        if (c.ai->inBrakeZone && entrySpeed < 0) entrySpeed = c.car->speed;
        // Only the first run towards waypoint 0 counts, and only from 2 m inside both ends of the
        // zone, where the car must already be registered as inside.
        if (z > -33 && z < 33 && c.ai->currentWaypoint == 0 && c.ai->lap == 0) {
            setInside = setInside && c.ai->inBrakeZone && c.ai->maximumSpeedInBrakeZone == 30;
            // The first half of the zone is left for slowing down, so the speed is sampled in the
            // second half alone.
            if (z > 0) {
                lo = std::min(lo, c.car->speed);
                hi = std::max(hi, c.car->speed);
                sum += c.car->speed;
                ++samples;
            }
        }
        // At z 38 the tail is at 35.9, just past the zone's end at 35. The waypoint at 52 is
        // passed at about 46, so this point is reached while the car still heads for waypoint 0.
        if (z > 38 && c.ai->currentWaypoint == 0) {
            clearedAfter = !c.ai->inBrakeZone && c.ai->maximumSpeedInBrakeZone == 0;
            break;
        }
    }
    ASSERT_GT(samples, 10) << "never crossed the zone";
    EXPECT_TRUE(setInside);
    EXPECT_TRUE(clearedAfter);
    const double mean = sum / samples;
    EXPECT_NEAR(mean, 30.0, 4.0);
    EXPECT_LT(hi, 33.0f);
    EXPECT_GT(lo, 20.0f);
    std::printf("[ brake zone ] entered at %.1f km/h; second half of the zone %.1f..%.1f km/h, mean %.1f\n",
                entrySpeed, lo, hi, mean);
}

TEST(AICarBrakeZoneTest, ZoneWithTargetSpeedZeroStopsTheCarWithoutDividingByZero) {
    World w;
    w.arena();
    w.bakeNavMesh();
    w.brakeZone({0, 2, 5}, {20, 4, 90}, 0); // z from -40 to 50
    AIWaypointsContainer& route = w.route({{0, 0, 55}});
    CarSetup s;
    s.position = {0, 1, -50};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 6;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    bool allFinite = true;
    int decidedInZone = 0;
    AICarTestProbe& after = w.probe(); // sees the demands of this step's decision
    after.onFixed = [&] {
        const Vector3 p = c.root->transform().position();
        // A NaN or infinity from dividing by the target speed would spread from the AI's demands
        // to the controller and the position. The flag latches, so one bad step in the 12 s is
        // enough to fail.
        allFinite = allFinite && finite(c.ai->gasInput) && finite(c.ai->brakeInput) && finite(c.ai->steerInput) &&
                    finite(c.car->gasInput) && finite(c.car->brakeInput) && finite(c.car->steerInput) &&
                    finite(p.x) && finite(p.z);
        if (c.ai->inBrakeZone) {
            ++decidedInZone;
            // With a target of 0 the demands are exact, no throttle and full brake, in each step
            // decided inside the zone.
            EXPECT_EQ(c.ai->gasInput, 0.0f);
            EXPECT_EQ(c.ai->brakeInput, 1.0f);
        }
    };
    w.seconds(12);
    after.onFixed = nullptr;
    const bool entered = decidedInZone > 0;
    EXPECT_TRUE(entered);
    EXPECT_TRUE(allFinite);
    EXPECT_TRUE(c.ai->inBrakeZone);
    EXPECT_LT(c.car->speed, 2.0f) << "held still in the zone";
    EXPECT_LT(c.root->transform().position().z, 50.0f) << "stopped inside the zone";
}

// ---------------------------------------------------------------- waypoints

TEST(AICarWaypointTest, NoRouteLogsAndDisablesAtCreation) {
    // Made before the World, so that it already listens when the car is created and the error is
    // logged.
    LogCapture log;
    World w;
    w.arena(false);
    CarSetup s;
    s.setupAI = [](AICarController& ai) { ai.follow = Follow::FollowWayPoints; };
    Car c = w.car(s);
    EXPECT_EQ(log.count(LogLevel::Error, "Waypoints Container Couldn't Found!"), 1);
    EXPECT_FALSE(c.ai->enabled());
    // A value set by hand shows whether the AI still writes to the controller: it would be
    // overwritten by a running AI. The 1.5 s also pass the one-second mark at which the AI looks
    // for a route, so a second error would show up in the count.
    c.car->gasInput = 0.3f; // the controller keeps what it has
    w.seconds(1.5);
    EXPECT_EQ(log.count(LogLevel::Error, "Waypoints Container Couldn't Found!"), 1);
    EXPECT_FLOAT_EQ(c.car->gasInput, 0.3f);
}

TEST(AICarWaypointTest, EmptyRouteLogsAndDisables) {
    LogCapture log;
    World w;
    w.arena(false);
    // Here the container exists but holds nothing, which has its own message and the same outcome:
    // the AI is disabled.
    AIWaypointsContainer& route = w.route({});
    CarSetup s;
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    EXPECT_EQ(log.count(LogLevel::Error, "Waypoints Container Doesn't Have Any Waypoints!"), 1);
    EXPECT_FALSE(c.ai->enabled());
}

TEST(AICarWaypointTest, FarChaserWithoutRouteLogsAtItsFirstStep) {
    LogCapture log;
    World w;
    w.arena(false);
    // 40 m is beyond the 15 m within which the AI drives straight at the player, so it needs a
    // route. That need arises only when it first decides, so creation logs nothing.
    w.parkedPlayer({0, 1, 40});
    Car c = w.car({});
    EXPECT_TRUE(c.ai->enabled());
    EXPECT_EQ(log.count(LogLevel::Error, "Waypoints Container Couldn't Found!"), 0);
    w.steps(1);
    EXPECT_EQ(log.count(LogLevel::Error, "Waypoints Container Couldn't Found!"), 1);
    EXPECT_FALSE(c.ai->enabled());
}

TEST(AICarWaypointTest, RouteAddedAfterStartIsFoundOneSecondLater) {
    World w;
    w.arena(false);
    Car c = w.car({}); // follows "Player"; there is none, so it only waits
    w.seconds(0.5);
    AIWaypointsContainer& route = w.route({{0, 0, 30}});
    EXPECT_FALSE(c.ai->waypointsContainer);
    // Brings the time to 0.98 s, and the next two steps to 1.02 s, so the search must fall between
    // them. The second runs from the car's start, not from the moment the route is added at 0.5 s.
    w.seconds(0.48);
    EXPECT_FALSE(c.ai->waypointsContainer);
    w.seconds(0.04);
    EXPECT_EQ(c.ai->waypointsContainer.get(), &route);
}

TEST(AICarWaypointTest, SingleWaypointRouteCountsALapEveryTimeItIsReached) {
    World w;
    w.arena();
    w.bakeNavMesh();
    AIWaypointsContainer& route = w.route({{0, 0, 30}});
    CarSetup s;
    s.position = {0, 1, -20};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 5;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    EXPECT_EQ(c.ai->lap, 0);
    // Counted with the pose the AI decides on (this probe runs after it, before the step).
    int reached = 0;
    AICarTestProbe& after = w.probe();
    after.onFixed = [&] {
        const Vector3 at = route.waypoints[0]->transform().position();
        const Vector3 p = c.root->transform().position();
        // Repeats the AI's own test: the waypoint is taken at the car's height and moved into the
        // car's space, and it counts as reached within 5 m. It counts per step, so a car that
        // stays inside for ten steps gains ten laps.
        if (c.root->transform().inverseTransformPoint({at.x, p.y, at.z}).magnitude() < 5) ++reached;
        EXPECT_EQ(c.ai->lap, reached);
        EXPECT_EQ(c.ai->totalWaypointPassed, reached);
        EXPECT_EQ(c.ai->currentWaypoint, 0);
    };
    w.seconds(15);
    EXPECT_GT(reached, 0) << "never reached the waypoint";
    std::printf("[ waypoints ] one waypoint reached %d times in 15 s\n", reached);
}

TEST(AICarWaypointTest, FourWaypointRouteCompletesALap) {
    World w;
    w.arena();
    w.bakeNavMesh();
    AIWaypointsContainer& route = w.route({{-25, 0, 25}, {25, 0, 25}, {25, 0, -25}, {-25, 0, -25}});
    CarSetup s;
    s.position = {-25, 1, -10};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 8;
        ai.waypointsContainer = &route;
    };
    Car c = w.car(s);
    std::vector<int> order;
    double lapAt = -1;
    for (int i = 0; i < 60 * 50 && lapAt < 0; ++i) {
        w.steps(1);
        // Stores an index only when it changes. This comes before the lap check, so the return to
        // 0 in the step that completes the lap is still recorded.
        if (order.empty() || order.back() != c.ai->currentWaypoint) order.push_back(c.ai->currentWaypoint);
        if (c.ai->lap == 1) lapAt = w.now();
    }
    ASSERT_GT(lapAt, 0) << "no lap in 60 s";
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(c.ai->totalWaypointPassed, 4);
    std::printf("[ waypoints ] a lap of the 200 m square in %.1f s\n", lapAt);
}

// ---------------------------------------------------------------- reverse

struct StepInputs {
    float n = 0, rayInput = 0, carSteerBefore = 0;
    bool ignore = false;
    int direction = 1;
};

TEST(AICarReverseTest, MirrorsSteeringAndRoutesThrottleToTheBrake) {
    float firstSteerOf[2] = {0, 0};
    for (int dir : {1, -1}) {
        SCOPED_TRACE(dir == 1 ? "forward" : "reverse");
        World w;
        w.arena();
        w.bakeNavMesh();
        StepInputs seen;
        AICarTestProbe& pre = w.probe(); // before the car: runs ahead of the AI each step
        GameObject* marker = nullptr;
        w.rt.build([&] {
            marker = &w.rt.createObject("PlayerMarker");
            marker->setTag("Player");
            marker->transform().setPosition({-2.5f, 0, 12}); // ahead on the left, within 15 m
        });
        // An obstacle on the right for a non-zero ray correction that does not override.
        w.box("Obstacle", {1.72f, 1, 14.25f}, {0.5f, 2, 0.5f});
        CarSetup s;
        // The direction is set before the AI is attached, so both runs start from the same pose
        // and differ in this value alone.
        s.setupCar = [dir](VehicleController& vc) { vc.direction = dir; };
        Car c = w.car(s);
        pre.onFixed = [&] {
            // The route's share of the steering: the sideways part of the agent's wanted velocity
            // in the car's space, times 1.5 and clamped. Negative is left.
            seen.n = std::clamp(
                c.root->transform().inverseTransformDirection(c.ai->navigator->desiredVelocity()).x * 1.5f, -1.0f,
                1.0f);
            // Read before the AI runs, so this is the result of the previous step's sensing, and
            // that is the value the steering uses.
            seen.rayInput = c.ai->rayInput;
            seen.ignore = c.ai->ignoreWaypointNow;
            seen.carSteerBefore = c.car->steerInput;
            seen.direction = c.car->direction;
        };
        int checked = 0, withBoth = 0;
        float firstSteer = 0;
        AICarTestProbe& post = w.probe();
        post.onFixed = [&] {
            // The AI may change direction by itself; such steps belong to the other case and are
            // left out.
            if (seen.direction != dir) return;
            // Forward, the ray part either replaces the route part or is added to it. In reverse
            // both are negated and the override flag plays no role. With n -0.3 and rays -0.2,
            // forward gives -0.5 and reverse 0.5.
            const float raw = dir == 1 ? (seen.ignore ? seen.rayInput : seen.rayInput + seen.n)
                                       : (-seen.n - seen.rayInput);
            EXPECT_NEAR(c.ai->steerInput, std::clamp(raw, -1.0f, 1.0f), 1e-5f);
            // The controller moves 0.4 of the way to the demand in each step: from 0 towards -0.5
            // it gets -0.2 first, then -0.32.
            EXPECT_NEAR(c.car->steerInput, seen.carSteerBefore + (c.ai->steerInput - seen.carSteerBefore) * 0.4f,
                        1e-5f);
            if (dir == 1) {
                EXPECT_FLOAT_EQ(c.car->gasInput, c.ai->gasInput);
                EXPECT_FLOAT_EQ(c.car->brakeInput, c.ai->brakeInput);
            } else {
                // In reverse the controller backs up on its brake input, so the AI's throttle
                // demand goes there and the controller's own throttle stays at 0.
                EXPECT_EQ(c.car->gasInput, 0.0f);
                EXPECT_FLOAT_EQ(c.car->brakeInput, c.ai->gasInput);
            }
            if (seen.n != 0 && seen.rayInput != 0) {
                // Keeps the first such step only, because the two runs drive apart afterwards and
                // their later values can't be compared.
                if (withBoth == 0) firstSteer = c.ai->steerInput;
                ++withBoth;
            }
            ++checked;
        };
        w.seconds(1.0);
        // One second is 50 steps, so this leaves room for a few skipped ones but not for a run
        // spent mostly in the other direction.
        EXPECT_GT(checked, 40);
        EXPECT_GT(withBoth, 0) << "the route and the rays both took part";
        EXPECT_GT(c.ai->gasInput, 0.0f);
        if (dir == -1) {
            EXPECT_LT(c.root->transform().position().z, -0.5f) << "backed up on the brake input";
            EXPECT_GT(firstSteer, 0.0f) << "target on the left, obstacle on the right: steer right backing up";
        } else {
            EXPECT_GT(c.root->transform().position().z, 0.5f);
            EXPECT_LT(firstSteer, 0.0f) << "steer left going forward";
        }
        firstSteerOf[dir == 1 ? 0 : 1] = firstSteer;
        std::printf("[ reverse ] direction %d: first steering with both parts %.3f\n", dir, firstSteer);
    }
    // Same scene, same step: the reverse demand is the forward one mirrored.
    EXPECT_GT(std::fabs(firstSteerOf[0]), 0.1f);
    // Clamped values would both sit at 1 and mirror each other whatever the sums were, so the
    // comparison needs a value short of the limit.
    EXPECT_LT(std::fabs(firstSteerOf[0]), 0.99f) << "not clipped";
    EXPECT_NEAR(firstSteerOf[1], -firstSteerOf[0], 0.02f);
}

TEST(AICarReverseTest, SpeedLimitFadesTheThrottle) {
    World w;
    w.arena();
    w.bakeNavMesh();
    AIWaypointsContainer& route = w.route({{0, 0, 55}});
    CarSetup s;
    s.position = {0, 1, -55};
    s.setupAI = [&](AICarController& ai) {
        ai.follow = Follow::FollowWayPoints;
        ai.nextWaypointPassRadius = 5;
        ai.waypointsContainer = &route;
        ai.limitSpeed = true;
        ai.maximumSpeed = 30;
    };
    Car c = w.car(s);
    float top = 0;
    int checked = 0;
    AICarTestProbe& after = w.probe();
    after.onFixed = [&] {
        top = std::max(top, c.car->speed);
        // The throttle is full up to 27 km/h (10 - 10 * 0.9 = 1), half at 28.5 and zero from 30
        // on, so the limit is a fade over the last tenth and not a cut.
        const float fade = std::clamp(10 - 10 * std::clamp(c.car->speed / 30, 0.0f, 1.0f), 0.0f, 1.0f);
        if (c.car->direction == 1) {
            EXPECT_NEAR(c.car->gasInput, c.ai->gasInput * fade, 1e-5f);
            ++checked;
        }
    };
    w.seconds(6);
    after.onFixed = nullptr;
    EXPECT_GT(checked, 200);
    EXPECT_GT(top, 25.0f);
    EXPECT_LT(top, 31.0f);
}

TEST(AICarChaseTest, HiddenTargetStaysTheDestinationRemovedOneIsReplaced) {
    World w;
    w.arena();
    w.bakeNavMesh();
    Car first = w.parkedPlayer({0, 1, 10});
    Car c = w.car({});
    // Made after the AI's car, so that first is the only player to choose at creation. The second
    // one stands by as the replacement.
    Car second = w.parkedPlayer({-10, 1, 5});
    ASSERT_EQ(c.ai->CarDestination.get(), first.root);
    w.steps(5);
    first.root->setActive(false); // destroyed by its health: hidden, not removed
    w.steps(5);
    // An inactive object still exists, so the reference to it holds and the AI keeps driving to
    // where it was hidden.
    EXPECT_EQ(c.ai->CarDestination.get(), first.root);
    EXPECT_EQ(c.ai->Player.get(), first.root);
    EXPECT_LT(flatDistance(c.ai->navigator->destination(), first.root->transform().position()), 1.0f);
    w.rt.destroy(*first.root);
    w.steps(1); // removed at the end of this frame
    w.steps(1); // Player found again; the destination follows the next step
    EXPECT_EQ(c.ai->Player.get(), second.root);
    EXPECT_EQ(c.ai->CarDestination.get(), second.root);
}

TEST(AICarCreationTest, NavigatorChildAndExposedOperations) {
    World w;
    w.arena(false);
    w.parkedPlayer({0, 1, 10});
    Car c = w.car({});
    EXPECT_TRUE(c.car->AIController);
    ASSERT_TRUE(c.ai->navigatorObject);
    EXPECT_EQ(c.ai->navigatorObject->name(), "Navigator");
    EXPECT_EQ(c.ai->navigatorObject->transform().parent(), &c.root->transform());
    NavMeshAgent* agent = c.ai->navigator.get();
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->radius, 1.0f);
    EXPECT_EQ(agent->speed, 1.0f);
    EXPECT_EQ(agent->height, 1.0f);
    EXPECT_EQ(agent->avoidancePriority, 99);
    // The agent only supplies a direction. The physics body moves the car, and the agent must not
    // move the object it sits on as well.
    EXPECT_FALSE(agent->updatePosition);
    w.steps(1);
    // Rides on the centre line at the front axle.
    const Vector3 lp = c.ai->navigatorObject->transform().localPosition();
    EXPECT_EQ(lp.x, 0.0f);
    EXPECT_FLOAT_EQ(lp.y, kWheelY);
    EXPECT_FLOAT_EQ(lp.z, 1.35f);

    Value v;
    ASSERT_TRUE(c.ai->readField("follow", v));
    EXPECT_EQ(v.asInt(), 0);
    // Fields are looked up by string here, so renaming one would still compile and fail only at
    // run time.
    for (const char* f : {"rayInput", "raycasting", "resetTime", "currentWaypoint", "lap"})
        EXPECT_TRUE(c.ai->readField(f, v)) << f;
    // The level loader's way: set follow, then re-acquire.
    GameObject* enemy = nullptr;
    w.rt.build([&] {
        enemy = &w.rt.createObject("EnemyMarker");
        enemy->setTag("AIPlayerCharacter");
    });
    // The value 3 stands for AIPlayerCharacter, as the check below shows. Setting the field is one
    // step and finding the new target another, so both operations are needed, in this order.
    ASSERT_TRUE(c.ai->callOperation("set:follow", {3}));
    ASSERT_TRUE(c.ai->callOperation("changePlayerType"));
    EXPECT_EQ(c.ai->follow, Follow::AIPlayerCharacter);
    EXPECT_EQ(c.ai->CarDestination.get(), enemy);
}

} // namespace
