// PhysicsQueryArea: one lookup of a box, then many rays against what is in it, giving exactly
// what Physics::raycast gives for the same ray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsQueryArea.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/PhysicsScene.h"

using namespace engine;

namespace {

// Gravity on, as in a match.
struct Scene : support::PhysicsScene {
    Scene() : PhysicsScene(/*gravity=*/true) {}
};

GameObject& object(const std::string& name, const Vector3& pos, int layer = 0) {
    GameObject& o = GameObject::create(name);
    o.transform().setPosition(pos);
    o.setLayer(layer);
    return o;
}

BoxCollider& box(const std::string& name, const Vector3& pos, const Vector3& size, int layer = 0) {
    auto& c = object(name, pos, layer).addComponent<BoxCollider>();
    c.setSize(size);
    return c;
}

// Everything a ray can meet in an arena: a floor, walls turned every way, props of each shape,
// a terrain mesh, triggers in front of walls, a car-like body of two boxes on its own layer
// with a child on another, and things on layers a mask may leave out.
void buildArena() {
    box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    for (int i = 0; i < 6; ++i) {
        BoxCollider& w = box("Wall" + std::to_string(i), {-8.0f + 3.2f * i, 1.0f, 6.0f - 2.5f * (i % 3)},
                             {0.4f, 2.0f + 0.3f * i, 3.0f + i}, i % 2 ? 3 : 0);
        w.transform().setEulerAngles({i * 7.0f, i * 33.0f, i * 5.0f});
    }
    for (int i = 0; i < 4; ++i)
        object("Ball" + std::to_string(i), {-6.0f + 4.0f * i, 0.8f, -4.0f + (i % 2) * 2.5f}, i == 2 ? 5 : 0)
            .addComponent<SphereCollider>()
            .setRadius(0.5f + 0.2f * i);
    auto& pillar = object("Pillar", {5, 1.2f, -7}).addComponent<CapsuleCollider>();
    pillar.setRadius(0.6f);
    pillar.setHeight(3.0f);
    object("Ramp", {0, 0, 0}).addComponent<MeshCollider>().setMesh(
        {{-9, 0.1f, -9}, {-1, 0.1f, -9}, {-1, 2.5f, -3}, {-9, 2.5f, -3}}, {0, 2, 1, 0, 3, 2});
    for (int i = 0; i < 3; ++i) {
        BoxCollider& t = box("Zone" + std::to_string(i), {-5.0f + 5.0f * i, 1.0f, 2.0f}, {2.5f, 2.0f, 2.5f}, i);
        t.setTrigger(true);
    }
    GameObject& car = object("Car", {2, 0.8f, -1}, 8);
    car.addComponent<BoxCollider>().setSize({2.0f, 0.8f, 4.0f});
    car.transform().setEulerAngles({0, 20, 0});
    GameObject& cabin = object("Cabin", {0, 0, 0}, 5);
    cabin.transform().setParent(&car.transform(), false);
    cabin.transform().setLocalPosition({0, 0.7f, -0.3f});
    cabin.addComponent<BoxCollider>().setSize({1.7f, 0.6f, 2.0f});
    car.addComponent<Rigidbody>().setMass(1200);
}

void expectSameHit(bool gotArea, const RaycastHit& a, bool gotWorld, const RaycastHit& w, const std::string& what) {
    ASSERT_EQ(gotArea, gotWorld) << what;
    if (!gotWorld) return;
    EXPECT_EQ(a.collider, w.collider) << what;
    EXPECT_EQ(a.rigidbody, w.rigidbody) << what;
    EXPECT_EQ(a.gameObject, w.gameObject) << what;
    EXPECT_EQ(a.distance, w.distance) << what; // exactly: same numbers, same sums
    EXPECT_TRUE(a.point == w.point) << what;
    EXPECT_TRUE(a.normal == w.normal) << what;
}

// A table of random rays through the arena, under several masks and both trigger settings:
// every one must come out of the area exactly as out of Physics::raycast, and the rays must
// meet every kind of shape on the way.
TEST(PhysicsQueryAreaTest, RaysGiveExactlyThePhysicsRaycastHits) {
    Scene s;
    buildArena();
    s.rt.runFrames(2); // the car settles a little: its pose is a real step's output

    struct Case {
        const char* name;
        LayerMask mask;
        QueryTriggers triggers;
    };
    const Case cases[] = {
        {"everything", kAllLayers, QueryTriggers::Collide},
        {"no triggers", kAllLayers, QueryTriggers::Ignore},
        {"without the car's layer", ~layerBit(8), QueryTriggers::Ignore},
        {"without layer 5 (a ball, the cabin)", ~layerBit(5), QueryTriggers::Collide},
        {"layers 3 and 8 only", layerBit(3) | layerBit(8), QueryTriggers::Collide},
        {"nothing", 0u, QueryTriggers::Collide},
    };
    const Vector3 lo{-12, -2, -12}, hi{12, 6, 12};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(-10, 10), uy(-1, 4), ud(-1, 1), ul(0.2f, 9);

    for (const Case& c : cases) {
        PhysicsQueryArea area;
        area.gather(lo, hi);
        int hits = 0, inside = 0;
        std::vector<std::string> kinds;
        for (int i = 0; i < 1000; ++i) {
            const Vector3 origin{ux(rng), uy(rng), ux(rng)};
            Vector3 dir{ud(rng), ud(rng) * 0.6f, ud(rng)};
            if (i % 9 == 0) dir = {ud(rng), 0, ud(rng)}; // level, like the AI's
            const float length = ul(rng);
            const Vector3 end = origin + dir.normalized() * length;
            if (end.x > lo.x && end.y > lo.y && end.z > lo.z && end.x < hi.x && end.y < hi.y && end.z < hi.z) ++inside;
            RaycastHit a, w;
            const bool gotArea = area.raycast(origin, dir, length, a, c.mask, c.triggers);
            const bool gotWorld = Physics::raycast(origin, dir, length, w, c.mask, c.triggers);
            expectSameHit(gotArea, a, gotWorld, w, std::string(c.name) + ", ray " + std::to_string(i));
            if (gotWorld) {
                ++hits;
                std::string k = w.collider->gameObject().name().substr(0, 3);
                if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
            }
        }
        EXPECT_GT(inside, 750) << c.name << ": most rays must stay in the area to test it";
        EXPECT_EQ(area.gatherCount(), 1) << c.name << ": nothing changed, so one lookup served every ray";
        if (c.mask == kAllLayers && c.triggers == QueryTriggers::Collide) {
            EXPECT_GT(hits, 200);
            for (const char* k : {"Flo", "Wal", "Bal", "Pil", "Ram", "Zon", "Car", "Cab"})
                EXPECT_TRUE(std::find(kinds.begin(), kinds.end(), k) != kinds.end()) << "no ray met " << k;
        }
        if (c.mask == 0u) {
            EXPECT_EQ(hits, 0);
        }
    }
}

// The area holds what was there at its lookup. Whatever moves in the world afterwards (a step,
// a teleport pushed by syncTransforms, a collider removed or added) is seen at once, the same
// as by Physics::raycast.
TEST(PhysicsQueryAreaTest, SeesWhatMovedOrChangedSinceItsLookup) {
    Scene s;
    box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& crate = object("Crate", {0, 0.5f, 5});
    crate.addComponent<BoxCollider>().setSize({1, 1, 1});
    Rigidbody& rb = crate.addComponent<Rigidbody>();
    rb.setKinematic(true);
    s.rt.runFrames(1);

    PhysicsQueryArea area;
    const Vector3 origin{0, 0.5f, 0};
    RaycastHit hit;
    area.gather({-10, -1, -10}, {10, 3, 10});
    ASSERT_TRUE(area.raycast(origin, {0, 0, 1}, 9, hit));
    EXPECT_EQ(hit.gameObject, &crate);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);

    // Moved by a step between two lookups (the AI's case).
    rb.movePosition({3, 0.5f, 0});
    s.rt.runFrames(1);
    area.gather({-10, -1, -10}, {10, 3, 10});
    EXPECT_FALSE(area.raycast(origin, {0, 0, 1}, 9, hit)) << "the crate left the ray";
    ASSERT_TRUE(area.raycast(origin, {1, 0, 0}, 9, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);

    // Moved after the lookup and pushed to the world: seen without a new gather call. (A
    // kinematic body's bounds used to stay behind until the step, hiding it from every ray.)
    crate.transform().setPosition({-4, 0.5f, 0});
    s.world.syncTransforms();
    RaycastHit w;
    ASSERT_TRUE(Physics::raycast(origin, {-1, 0, 0}, 9, w));
    ASSERT_TRUE(area.raycast(origin, {-1, 0, 0}, 9, hit));
    EXPECT_EQ(hit.collider, w.collider);
    EXPECT_EQ(hit.distance, w.distance);

    // Added after the lookup.
    BoxCollider& post = box("Post", {0, 1, -3}, {0.5f, 2, 0.5f});
    ASSERT_TRUE(area.raycast(origin, {0, 0, -1}, 9, hit));
    EXPECT_EQ(hit.collider, &post);

    // Switched off after the lookup.
    post.setEnabled(false);
    EXPECT_FALSE(area.raycast(origin, {0, 0, -1}, 9, hit));

    // Removed after the lookup: not hit, and nothing dangles.
    destroy(crate);
    s.rt.runFrames(1);
    EXPECT_FALSE(area.raycast(origin, {-1, 0, 0}, 9, hit));
}

// Boxes are met exactly: Bullet's convex cast stopped short of an arena floor (here by 0.16 mm,
// by centimetres on larger boxes), which moved the AI's readings with the size of the box. A ray
// starting inside a box does not hit it, as before.
TEST(PhysicsQueryAreaTest, RaysMeetABoxExactlyWhereItIs) {
    Scene s;
    BoxCollider& floor = box("Floor", {0, -0.5f, 0}, {100, 1, 100});
    const Vector3 from{3, 2, 7}, to{13, -3, 27};
    RaycastHit hit;
    ASSERT_TRUE(Physics::linecast(from, to, hit));
    EXPECT_EQ(hit.collider, &floor);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.distance, 0.4f * (to - from).magnitude(), 1e-5f);
    EXPECT_TRUE(hit.normal == Vector3(0, 1, 0));
    PhysicsQueryArea area;
    area.gather({0, -4, 0}, {15, 3, 30});
    RaycastHit a;
    ASSERT_TRUE(area.raycast(from, to - from, (to - from).magnitude(), a));
    EXPECT_EQ(a.distance, hit.distance);

    EXPECT_FALSE(Physics::raycast({3, -0.2f, 7}, {0, 1, 0}, 5)) << "started inside the floor";
    EXPECT_FALSE(Physics::raycast({3, -0.2f, 7}, {1, 0, 0.3f}, 50)) << "stays inside the floor";
}

// A ray that leaves the box is cast against the whole world: what lies outside is still hit.
TEST(PhysicsQueryAreaTest, RayLeavingTheAreaStillFindsWhatIsBeyond) {
    Scene s;
    BoxCollider& far = box("FarWall", {0, 1, 30}, {10, 2, 1});
    PhysicsQueryArea area;
    area.gather({-2, 0, -2}, {2, 2, 2});
    EXPECT_EQ(area.candidateCount(), 0);
    RaycastHit hit, w;
    ASSERT_TRUE(area.raycast({0, 1, 0}, {0, 0, 1}, 50, hit));
    ASSERT_TRUE(Physics::raycast({0, 1, 0}, {0, 0, 1}, 50, w));
    EXPECT_EQ(hit.collider, &far);
    EXPECT_EQ(hit.distance, w.distance);
    EXPECT_FALSE(area.raycast({0, 1, 0}, {0, 0, 1}, 1.5f, hit));
}

} // namespace
