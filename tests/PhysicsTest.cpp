// Rigid bodies, colliders, contacts, triggers and queries on Bullet, as the game's rules read
// them: what a hook receives and when, what a ray sees, how bodies move.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

// What a ContactLog heard; shared so it can be read after its object is gone.
struct Heard {
    struct Entry {
        std::string kind;
        GameObject* other = nullptr;
        Collider* otherCollider = nullptr;
        Rigidbody* otherBody = nullptr;
        Collider* thisCollider = nullptr;
        Vector3 relativeVelocity{}, impulse{}, normal{};
        int contacts = 0;
        uint64_t step = 0;
    };
    std::vector<Entry> log;

    int count(const std::string& kind) const {
        int n = 0;
        for (auto& e : log) n += e.kind == kind;
        return n;
    }
    const Entry* first(const std::string& kind, const GameObject* other = nullptr) const {
        for (auto& e : log)
            if (e.kind == kind && (!other || e.other == other)) return &e;
        return nullptr;
    }
    // Like first, but a missing entry fails the test and reads as an empty one.
    const Entry& at(const std::string& kind, const GameObject* other = nullptr) const {
        static const Entry none;
        const Entry* e = first(kind, other);
        EXPECT_NE(e, nullptr) << "no " << kind;
        return e ? *e : none;
    }
    std::vector<uint64_t> steps(const std::string& kind) const {
        std::vector<uint64_t> out;
        for (auto& e : log)
            if (e.kind == kind) out.push_back(e.step);
        return out;
    }
};

// Records every contact and trigger hook with what it was given.
struct ContactLog : Component {
    DERBY_COMPONENT(ContactLog)
public:
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::function<void(const Collision&)> whenCollisionEnters;
    std::function<void(Collider&)> whenTriggerEnters;

    void onCollisionEnter(const Collision& c) override {
        note("enter", c);
        if (whenCollisionEnters) whenCollisionEnters(c);
    }
    void onCollisionStay(const Collision& c) override { note("stay", c); }
    void onCollisionExit(const Collision& c) override { note("exit", c); }
    void onTriggerEnter(Collider& c) override {
        noteTrigger("triggerEnter", c);
        if (whenTriggerEnters) whenTriggerEnters(c);
    }
    void onTriggerStay(Collider& c) override { noteTrigger("triggerStay", c); }
    void onTriggerExit(Collider& c) override { noteTrigger("triggerExit", c); }

private:
    void note(const std::string& kind, const Collision& c) {
        Heard::Entry e;
        e.kind = kind;
        e.other = &c.gameObject();
        e.otherCollider = &c.collider();
        e.otherBody = c.rigidbody();
        e.relativeVelocity = c.relativeVelocity();
        e.impulse = c.impulse();
        e.contacts = c.contactCount();
        if (e.contacts > 0) {
            e.normal = c.contact(0).normal;
            e.thisCollider = c.contact(0).thisCollider;
        }
        e.step = Runtime::get().fixedStepCount();
        heard->log.push_back(e);
    }
    void noteTrigger(const std::string& kind, Collider& c) {
        Heard::Entry e;
        e.kind = kind;
        e.other = &c.gameObject();
        e.otherCollider = &c;
        e.step = Runtime::get().fixedStepCount();
        heard->log.push_back(e);
    }
};

// Adds a ContactLog and returns what it hears.
std::shared_ptr<Heard> listen(GameObject& o, ContactLog** log = nullptr) {
    auto& l = o.addComponent<ContactLog>();
    if (log) *log = &l;
    return l.heard;
}

// Pushes its body with a force every fixed step.
struct Thruster : Component {
    DERBY_COMPONENT(Thruster)
public:
    Vector3 force{};
    void fixedUpdate() override { getComponent<Rigidbody>()->addForce(force, ForceMode::Force); }
};

// Drives a kinematic body along a line with movePosition.
struct Mover : Component {
    DERBY_COMPONENT(Mover)
public:
    Vector3 velocity{};
    void fixedUpdate() override {
        auto* rb = getComponent<Rigidbody>();
        rb->movePosition(rb->position() + velocity * Time::fixedDeltaTime());
    }
};

// A fresh runtime with its physics world; one fixed step per frame, so frames count steps.
struct Scene {
    Runtime rt;
    PhysicsWorld& world;
    Scene() : world(rt.addSystem<PhysicsWorld>()) { rt.setFrameDelta(kStep); }
    void steps(int n) { rt.runFrames(n); }
};

GameObject& box(const std::string& name, const Vector3& pos, const Vector3& size = {1, 1, 1}) {
    GameObject& o = GameObject::create(name);
    o.transform().setPosition(pos);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
}

GameObject& ball(const std::string& name, const Vector3& pos, float radius = 0.5f) {
    GameObject& o = GameObject::create(name);
    o.transform().setPosition(pos);
    o.addComponent<SphereCollider>().setRadius(radius);
    return o;
}

Rigidbody& body(GameObject& o, float mass = 1.0f) {
    auto& rb = o.addComponent<Rigidbody>();
    rb.setMass(mass);
    return rb;
}

GameObject& ground() { return box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }

// ---------------------------------------------------------------- contacts

// A sphere meets a box along X at a closing speed of 10 m/s; the hooks must report that speed
// (measured before the solver stopped them), with the sign "other minus this".
TEST(PhysicsContactTest, ReportsTheClosingSpeedOfTheImpact) {
    struct Case {
        const char* name;
        float ballSpeed, boxSpeed;
        bool boxIsStatic;
    };
    for (const Case& tc : {Case{"head-on", 5, -5, false}, Case{"into a resting body", 10, 0, false},
                           Case{"into a static wall", 10, 0, true}}) {
        SCOPED_TRACE(tc.name);
        Scene s;
        s.world.setGravity({});
        GameObject& a = ball("A", {-3.05f, 0, 0});
        GameObject& b = box("B", {0.6f, 0, 0});
        Rigidbody& ra = body(a);
        ra.setVelocity({tc.ballSpeed, 0, 0});
        Rigidbody* rb = nullptr;
        if (!tc.boxIsStatic) {
            rb = &body(b);
            rb->setVelocity({tc.boxSpeed, 0, 0});
        }
        auto la = listen(a);
        auto lb = listen(b);
        s.steps(25);

        ASSERT_EQ(la->count("enter"), 1);
        ASSERT_EQ(lb->count("enter"), 1);
        const auto& ea = la->at("enter");
        const auto& eb = lb->at("enter");
        EXPECT_NEAR(ea.relativeVelocity.magnitude(), 10.0f, 0.2f);
        EXPECT_NEAR(ea.relativeVelocity.x, -10.0f, 0.2f) << "other minus this: the box comes at the ball along -X";
        EXPECT_NEAR(eb.relativeVelocity.x, 10.0f, 0.2f);
        EXPECT_EQ(ea.other, &b);
        EXPECT_EQ(ea.otherCollider, b.getComponent<BoxCollider>());
        EXPECT_EQ(ea.otherBody, rb);
        EXPECT_EQ(eb.otherBody, &ra);
        EXPECT_GE(ea.contacts, 1);
        EXPECT_NEAR(ea.normal.x, -1.0f, 0.05f) << "from the other collider toward this one";
        EXPECT_NEAR(eb.normal.x, 1.0f, 0.05f);
        EXPECT_EQ(ea.thisCollider, a.getComponent<SphereCollider>());
        EXPECT_LT(ea.impulse.x, -1.0f) << "the impulse on the ball pushes it back";
        EXPECT_LT(ra.velocity().x, tc.ballSpeed - 1.0f) << "the solver did stop the ball";
    }
}


// Every step in the list follows the one before it.
bool consecutive(const std::vector<uint64_t>& v) {
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] != v[i - 1] + 1) return false;
    return true;
}

TEST(PhysicsContactTest, BeginsOnceStaysEveryStepAndEndsAfterSeparation) {
    Scene s;
    GameObject& g = ground();
    GameObject& b = box("Crate", {0, 2, 0});
    Rigidbody& rb = body(b);
    auto lb = listen(b);
    auto lg = listen(g);
    s.steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f) << "resting on the ground";
    EXPECT_EQ(lb->count("enter"), 1);
    EXPECT_EQ(lg->count("enter"), 1);
    EXPECT_EQ(lb->count("exit"), 0);
    const uint64_t entered = lb->at("enter").step;
    auto stays = lb->steps("stay");
    ASSERT_FALSE(stays.empty());
    EXPECT_EQ(stays.front(), entered + 1);
    EXPECT_EQ(stays.back(), s.rt.fixedStepCount() - 1) << "a stay on every step while touching";
    EXPECT_TRUE(consecutive(stays));
    EXPECT_EQ(lg->count("stay"), lb->count("stay"));

    rb.addForce({0, 20, 0}, ForceMode::VelocityChange);
    s.steps(30);
    EXPECT_EQ(lb->count("exit"), 1);
    EXPECT_EQ(lg->count("exit"), 1);
    EXPECT_EQ(lb->count("enter"), 1);
    const auto& exit = lb->at("exit");
    EXPECT_EQ(exit.other, &g);
    EXPECT_EQ(exit.contacts, 0);
    EXPECT_GT(lb->steps("stay").back(), entered);
    EXPECT_LT(lb->steps("stay").back(), exit.step) << "no stay after the end";
}

// The core's rule: a disabled component hears contact and trigger hooks while its object is active.
TEST(PhysicsContactTest, DisabledComponentsStillHearContactsAndTriggers) {
    Scene s;
    GameObject& g = ground();
    GameObject& zone = box("Zone", {0, 1, 0}, {4, 1, 4});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    GameObject& b = box("Crate", {0, 3, 0});
    body(b);
    ContactLog *c1, *c2, *c3;
    auto crateLog = listen(b, &c1);
    auto zoneLog = listen(zone, &c2);
    auto groundLog = listen(g, &c3);
    for (ContactLog* l : {c1, c2, c3}) l->setEnabled(false);
    s.steps(80);
    EXPECT_EQ(crateLog->count("triggerEnter"), 1);
    EXPECT_EQ(zoneLog->count("triggerEnter"), 1);
    EXPECT_EQ(crateLog->count("enter"), 1);
    EXPECT_EQ(groundLog->count("enter"), 1);
    EXPECT_GT(crateLog->count("stay"), 0);
    EXPECT_GT(zoneLog->count("triggerStay"), 0);
}

// A hook may remove or hide the other object while the step's events are delivered; the other
// object's pairs in the same list (here with a trigger both balls are in) must then be skipped.
TEST(PhysicsContactTest, HookMayRemoveTheOtherObjectDuringDispatch) {
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "deactivated" : "destroyed");
        Scene s;
        s.world.setGravity({});
        GameObject& zone = box("Zone", {-1.2f, 0, 0}, {6, 3, 3});
        zone.getComponent<BoxCollider>()->setTrigger(true);
        GameObject& a = ball("A", {-3.05f, 0, 0});
        GameObject& b = ball("B", {0.6f, 0, 0});
        body(a).setVelocity({5, 0, 0});
        body(b).setVelocity({-5, 0, 0});
        ContactLog *ca, *cb;
        auto la = listen(a, &ca);
        auto lb = listen(b, &cb);
        auto lz = listen(zone);
        auto removeOther = [&](const Collision& col) {
            if (deactivate) col.gameObject().setActive(false);
            else destroy(col.gameObject());
        };
        ca->whenCollisionEnters = removeOther;
        cb->whenCollisionEnters = removeOther;
        size_t before = s.rt.objectCount();
        s.steps(25);
        ASSERT_EQ(la->count("enter"), 1);
        const uint64_t hit = la->at("enter").step;
        if (deactivate) {
            // B went inactive inside A's hook: it hears nothing of it, and the zone nothing more of B.
            EXPECT_FALSE(b.activeInHierarchy());
            EXPECT_EQ(lb->count("enter"), 0);
            for (auto& e : lz->log) EXPECT_FALSE(e.other == &b && e.step >= hit) << e.kind;
            EXPECT_EQ(s.rt.objectCount(), before);
        } else {
            // Removal waits for the end of the frame, so B's own hook still ran (and removed A).
            EXPECT_EQ(lb->count("enter"), 1);
            EXPECT_EQ(s.rt.objectCount(), before - 2);
        }
        EXPECT_EQ(la->count("exit"), 0) << "a pair that left the world ends silently";
        EXPECT_EQ(lz->count("triggerExit"), 0);
        EXPECT_GT(lz->count("triggerStay"), 0);
        s.steps(5);
        EXPECT_EQ(s.world.collisionObjectCount(), deactivate ? 2 : 1);
    }
}

// ---------------------------------------------------------------- triggers

TEST(PhysicsTriggerTest, EnterStayEveryStepAndExitWithoutContactResponse) {
    Scene s;
    s.world.setGravity({});
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2});
    auto& zoneCol = *zone.getComponent<BoxCollider>();
    zoneCol.setTrigger(true);
    GameObject& b = ball("Ball", {-3, 0, 0});
    Rigidbody& rb = body(b);
    rb.setVelocity({5, 0, 0});
    auto lz = listen(zone);
    auto lb = listen(b);
    s.steps(60); // 6 m: through the 2 m zone and out

    EXPECT_NEAR(rb.velocity().x, 5.0f, 1e-4f) << "a trigger does not push";
    for (Heard* l : {lz.get(), lb.get()}) {
        EXPECT_EQ(l->count("triggerEnter"), 1);
        EXPECT_EQ(l->count("triggerExit"), 1);
        EXPECT_EQ(l->count("enter") + l->count("stay") + l->count("exit"), 0) << "no collision hooks";
        auto stays = l->steps("triggerStay");
        EXPECT_TRUE(consecutive(stays));
        EXPECT_EQ(stays.size(), l->at("triggerExit").step - l->at("triggerEnter").step - 1);
        // Overlapping from centre x = -1.5 to 1.5 at 0.1 m a step: about 30 steps.
        EXPECT_NEAR(static_cast<double>(stays.size()), 29.0, 2.0);
    }
    EXPECT_EQ(lz->at("triggerEnter").otherCollider, b.getComponent<SphereCollider>());
    EXPECT_EQ(lb->at("triggerEnter").otherCollider, &zoneCol);
}

// A trigger on a child of a moving body rides along and reports to both the child and the body.
TEST(PhysicsTriggerTest, TriggerOnAChildRidesWithItsBody) {
    Scene s;
    s.world.setGravity({});
    GameObject& car = box("Car", {0, 0, 0}, {1, 1, 2});
    GameObject& sensor = GameObject::create("Sensor", &car.transform());
    sensor.transform().setLocalPosition({0, 0, 1.2f}); // overlaps the car's own box
    auto& sensorCol = sensor.addComponent<SphereCollider>();
    sensorCol.setRadius(0.5f);
    sensorCol.setTrigger(true);
    Rigidbody& rb = body(car);
    rb.setVelocity({0, 0, 5});
    GameObject& post = box("Post", {0, 0, 5});
    auto lCar = listen(car);
    auto lSensor = listen(sensor);
    auto lPost = listen(post);
    EXPECT_EQ(sensorCol.attachedRigidbody(), &rb);

    s.steps(26); // the sensor's front (z = 1.7) reaches the post's face (z = 4.5) after 28 steps
    EXPECT_EQ(lSensor->count("triggerEnter"), 0) << "a body's own trigger does not see the body";
    EXPECT_EQ(lCar->count("triggerEnter"), 0);
    s.steps(4);
    EXPECT_EQ(lSensor->count("triggerEnter"), 1);
    EXPECT_EQ(lCar->count("triggerEnter"), 1) << "the body's object hears its child's trigger";
    EXPECT_EQ(lPost->count("triggerEnter"), 1);
    EXPECT_EQ(lPost->at("triggerEnter").otherCollider, &sensorCol);
    EXPECT_EQ(lSensor->at("triggerEnter").other, &post);
    EXPECT_EQ(lCar->count("enter"), 0) << "the car itself has not reached the post";
}


// ---------------------------------------------------------------- queries

TEST(PhysicsQueryTest, RaysHitTriggersUnlessToldToIgnoreThem) {
    Scene s;
    GameObject& zone = box("Zone", {0, 0, 5});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    GameObject& wall = box("Wall", {0, 0, 10});
    wall.setLayer(3);
    RaycastHit hit;

    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.collider, zone.getComponent<BoxCollider>());
    EXPECT_EQ(hit.gameObject, &zone);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(hit.gameObject, &wall);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    auto all = Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject, &zone) << "nearest first";
    EXPECT_EQ(all[1].gameObject, &wall);
    EXPECT_EQ(Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, QueryTriggers::Ignore).size(), 1u);

    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, hit, ~layerBit(3), QueryTriggers::Ignore))
        << "the mask leaves out the wall's layer";
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 9.0f, hit, kAllLayers, QueryTriggers::Ignore))
        << "short of the wall";
    EXPECT_TRUE(Physics::linecast({0, 0, 0}, {0, 0, 7}, hit));
    EXPECT_FALSE(Physics::linecast({0, 0, 0}, {0, 0, 7}, kAllLayers, QueryTriggers::Ignore));
}

// A disabled collider, or one on an inactive object, neither collides nor is hit; enabled or
// reactivated, it is back where its transform is now.
TEST(PhysicsQueryTest, DisabledAndInactiveCollidersAreNotThere) {
    Scene s;
    GameObject& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& floorCol = *floor.getComponent<BoxCollider>();
    GameObject& b = ball("Ball", {3, 2, 0});
    body(b);
    auto lb = listen(b);
    RaycastHit hit;

    floorCol.setEnabled(false);
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_TRUE(Physics::overlapSphere({0, -0.5f, 0}, 0.2f).empty());
    s.steps(40);
    EXPECT_LT(b.transform().position().y, 0.0f) << "fell through the disabled floor";
    EXPECT_EQ(lb->count("enter"), 0);

    floorCol.setEnabled(true);
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &floorCol);

    floor.setActive(false);
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    floor.transform().setPosition({20, -0.5f, 0});
    floor.setActive(true);
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit)) << "back at its new place";
    ASSERT_TRUE(Physics::raycast({20, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
}

// A body taken out and brought back starts from its transform's pose.
TEST(PhysicsBodyTest, ReactivatedBodyStartsFromItsTransform) {
    Scene s;
    s.world.setGravity({});
    GameObject& b = ball("Ball", {0, 0, 0});
    Rigidbody& rb = body(b);
    rb.setVelocity({1, 0, 0});
    s.steps(10);
    EXPECT_NEAR(b.transform().position().x, 0.2f, 1e-4f);
    b.setActive(false);
    EXPECT_EQ(s.world.collisionObjectCount(), 0);
    b.transform().setPosition({0, 7, 0});
    s.steps(5);
    b.setActive(true);
    s.steps(10);
    EXPECT_NEAR(b.transform().position().y, 7.0f, 1e-4f);
    EXPECT_NEAR(b.transform().position().x, 0.2f, 1e-4f) << "with the velocity it had";
    EXPECT_NEAR(rb.position().y, 7.0f, 1e-4f);
}

// The shape of a body includes colliders on children; they move with it and rays name them.
TEST(PhysicsBodyTest, ChildColliderMovesWithItsBodyAndIsTheColliderHit) {
    Scene s;
    s.world.setGravity({});
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    Rigidbody* rb = nullptr;
    s.rt.build([&] {
        root = &GameObject::create("Root");
        rb = &root->addComponent<Rigidbody>();
        rb->setAngularDrag(0);
        root->addComponent<SphereCollider>().setRadius(0.5f);
        arm = &GameObject::create("Arm", &root->transform());
        arm->transform().setLocalPosition({2, 0, 0});
        arm->addComponent<BoxCollider>().setSize({1, 1, 1});
    });
    auto& armCol = *arm->getComponent<BoxCollider>();
    EXPECT_EQ(armCol.attachedRigidbody(), rb);
    rb->setVelocity({0, 0, 3});
    rb->setAngularVelocity({0, Mathf::PI / 2, 0}); // a quarter turn a second: +X swings to -Z
    s.steps(50);

    EXPECT_NEAR(root->transform().position().z, 3.0f, 1e-3f);
    Vector3 armAt = arm->transform().position();
    EXPECT_NEAR(armAt.x, 0.0f, 0.02f);
    EXPECT_NEAR(armAt.z, 1.0f, 0.02f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 1}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &armCol);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.gameObject, root) << "the body's object";
    EXPECT_NEAR(hit.distance, 4.5f, 0.02f);
    EXPECT_NEAR(armCol.bounds().center.z, 1.0f, 0.02f);
    EXPECT_FALSE(Physics::raycast({2, 5, 3}, {0, -1, 0}, 10, hit)) << "nothing left where the arm started";
}

// A child collider's contacts reach both its own object and the body's, naming the child.
TEST(PhysicsBodyTest, ChildColliderContactsReachTheChildAndTheBody) {
    Scene s;
    GameObject& g = ground();
    GameObject* root = nullptr;
    GameObject* foot = nullptr;
    s.rt.build([&] {
        root = &GameObject::create("Root");
        root->transform().setPosition({0, 3, 0});
        root->addComponent<Rigidbody>();
        foot = &GameObject::create("Foot", &root->transform());
        foot->transform().setLocalPosition({0, -1, 0});
        foot->addComponent<BoxCollider>();
    });
    auto lRoot = listen(*root);
    auto lFoot = listen(*foot);
    auto lGround = listen(g);
    s.steps(80);
    EXPECT_NEAR(root->transform().position().y, 1.5f, 0.02f) << "resting on its foot";
    for (Heard* l : {lRoot.get(), lFoot.get()}) {
        ASSERT_EQ(l->count("enter"), 1);
        EXPECT_EQ(l->at("enter").thisCollider, foot->getComponent<BoxCollider>());
        EXPECT_EQ(l->at("enter").other, &g);
    }
    ASSERT_EQ(lGround->count("enter"), 1);
    EXPECT_EQ(lGround->at("enter").other, root) << "the other body's object";
    EXPECT_EQ(lGround->at("enter").otherCollider, foot->getComponent<BoxCollider>());
}


// ---------------------------------------------------------------- bodies and forces

// A change of gravity acts on bodies already moving, on sleeping ones, and not on bodies
// that ignore gravity.
TEST(PhysicsBodyTest, GravityChangedAtRunTimeActsOnBodiesAlreadyMoving) {
    for (Vector3 g : {Vector3{0, -20, 0}, Vector3{0, 0, 0}, Vector3{3, 4, 0}}) {
        SCOPED_TRACE(::testing::Message() << g.x << "," << g.y << "," << g.z);
        Scene s;
        GameObject& falling = ball("Falling", {0, 100, 0});
        Rigidbody& rf = body(falling);
        GameObject& asleep = ball("Asleep", {10, 100, 0});
        Rigidbody& ra = body(asleep);
        GameObject& floating = ball("Floating", {20, 100, 0});
        Rigidbody& rn = body(floating);
        rn.setUseGravity(false);
        s.steps(10);
        EXPECT_NEAR(rf.velocity().y, -9.81f * 10 * kStep, 1e-3f);
        ra.setVelocity({});
        ra.sleep();
        ASSERT_TRUE(ra.isSleeping());
        Vector3 v0 = rf.velocity();

        Physics::setGravity(g);
        EXPECT_EQ(Physics::gravity(), g);
        s.steps(10);
        Vector3 expect = v0 + g * (10 * kStep);
        EXPECT_NEAR(rf.velocity().x, expect.x, 1e-3f);
        EXPECT_NEAR(rf.velocity().y, expect.y, 1e-3f);
        EXPECT_NEAR((ra.velocity() - g * (10 * kStep)).magnitude(), 0.0f, 1e-3f) << "woken, with the new gravity";
        EXPECT_EQ(rn.velocity(), Vector3{});
        EXPECT_NEAR(floating.transform().position().y, 100.0f, 1e-6f);
    }
}

// A ball strikes a long box off centre; the strike would spin the box about Y.
TEST(PhysicsBodyTest, FrozenRotationAxisTakesNoRotationFromAnOffCentreHit) {
    for (bool freezeY : {false, true}) {
        SCOPED_TRACE(freezeY ? "Y frozen" : "free");
        Scene s;
        s.world.setGravity({});
        GameObject& plank = box("Plank", {0, 0, 0}, {3, 1, 1});
        Rigidbody& rp = body(plank);
        rp.setAngularDrag(0);
        rp.setFreezeRotation(false, freezeY, false);
        GameObject& b = ball("Ball", {1.2f, 0, -3}, 0.25f);
        body(b).setVelocity({0, 0, 10});
        s.steps(40);
        EXPECT_GT(rp.velocity().z, 1.0f) << "the ball did hit the plank";
        float yaw = Mathf::deltaAngle(0, plank.transform().eulerAngles().y);
        if (freezeY) {
            EXPECT_EQ(rp.angularVelocity().y, 0.0f);
            EXPECT_NEAR(yaw, 0.0f, 1e-3f);
            EXPECT_TRUE(rp.freezeRotationY());
        } else {
            EXPECT_LT(rp.angularVelocity().y, -0.5f) << "struck at +X from behind, it turns +Z toward -X";
            EXPECT_LT(yaw, -5.0f);
        }
    }
}

// Force and Acceleration act through one step; Impulse and VelocityChange at once.
TEST(PhysicsBodyTest, ForceModes) {
    struct Case {
        ForceMode mode;
        float afterOneStep; // m/s from 10 units on 2 kg
    };
    for (const Case& tc : {Case{ForceMode::Force, 10.0f / 2 * kStep}, Case{ForceMode::Acceleration, 10.0f * kStep},
                           Case{ForceMode::Impulse, 10.0f / 2}, Case{ForceMode::VelocityChange, 10.0f}}) {
        SCOPED_TRACE(static_cast<int>(tc.mode));
        Scene s;
        s.world.setGravity({});
        GameObject& b = ball("Ball", {0, 0, 0});
        Rigidbody& rb = body(b, 2.0f);
        rb.addForce({10, 0, 0}, tc.mode);
        s.steps(1);
        EXPECT_NEAR(rb.velocity().x, tc.afterOneStep, 1e-4f);
        s.steps(5);
        EXPECT_NEAR(rb.velocity().x, tc.afterOneStep, 1e-4f) << "applied once, not again";
        EXPECT_NEAR(b.transform().position().x, tc.afterOneStep * 6 * kStep, 1e-4f);
    }
    // A force applied in every fixedUpdate keeps accelerating.
    Scene s;
    s.world.setGravity({});
    GameObject& b = ball("Ball", {0, 0, 0});
    Rigidbody& rb = body(b, 2.0f);
    b.addComponent<Thruster>().force = {10, 0, 0};
    s.steps(10);
    EXPECT_NEAR(rb.velocity().x, 10 * (10.0f / 2 * kStep), 1e-4f);
}

TEST(PhysicsBodyTest, ForceAtAPointAndTorqueTurnTheBody) {
    Scene s;
    s.world.setGravity({});
    GameObject& b = ball("Ball", {0, 0, 0});
    Rigidbody& rb = body(b);
    rb.setAngularDrag(0);
    // A push along +Z at +X turns +Z toward -X: negative yaw rate.
    rb.addForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb.velocity().z, 1.0f, 1e-5f);
    EXPECT_LT(rb.angularVelocity().y, -0.1f);
    EXPECT_NEAR(rb.pointVelocity({1, 0, 0}).z, 1.0f - rb.angularVelocity().y, 1e-4f); // v + w x r
    rb.setAngularVelocity({});
    rb.addTorque({0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb.angularVelocity().y, 2.0f, 1e-4f);
    s.steps(25); // half a second at 2 rad/s
    EXPECT_NEAR(Mathf::deltaAngle(0, b.transform().eulerAngles().y), Mathf::Rad2Deg * 1.0f, 0.5f)
        << "positive yaw rate turns +Z toward +X";
    EXPECT_GT(b.transform().forward().x, 0.5f);
}

// A kinematic body goes where it is told, ignores gravity and pushes dynamic bodies aside;
// what it hits feels its speed.
TEST(PhysicsBodyTest, KinematicBodyMovesAsToldAndPushes) {
    Scene s;
    ground();
    GameObject& pusher = box("Pusher", {-3, 0.5f, 0});
    Rigidbody& rk = body(pusher);
    rk.setKinematic(true);
    pusher.addComponent<Mover>().velocity = {2, 0, 0};
    GameObject& crate = box("Crate", {0, 0.5f, 0});
    body(crate);
    auto lc = listen(crate);
    s.steps(100); // 2 s: the pusher travels 4 m, meeting the crate after 2
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-4f) << "no gravity on a kinematic body";
    EXPECT_GT(crate.transform().position().x, 1.9f) << "pushed ahead";
    const Heard::Entry* hit = lc->first("enter", &pusher);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->relativeVelocity.x, 2.0f, 0.1f);
    EXPECT_EQ(hit->otherBody, &rk);
}

// A static collider follows its transform: at the next step, or at once with syncTransforms.
TEST(PhysicsQueryTest, StaticColliderFollowsItsTransform) {
    Scene s;
    GameObject& wall = box("Wall", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    wall.transform().setPosition({0, 0, 8});
    wall.transform().setEulerAngles({0, 45, 0});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << "queries see the last step";
    Physics::syncTransforms();
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
    EXPECT_NEAR(hit.distance, 8.0f - std::sqrt(0.5f), 1e-3f) << "the corner of the turned box";
    wall.transform().setPosition({0, 0, 12});
    s.steps(1);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
    EXPECT_NEAR(hit.distance, 12.0f - std::sqrt(0.5f), 1e-3f);
}


// Each shape rests on the ground at the height its dimensions say, on a box and on a triangle
// mesh, touching it once for good: a resting contact that flickered would repeat enter hooks.
TEST(PhysicsBodyTest, ShapesRestAtTheirSize) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
        float restingY;
        bool keepUpright = false; // balanced on a round end it would topple
    };
    auto capsule = [](CapsuleCollider::Axis axis) {
        return [axis](GameObject& o) {
            auto& c = o.addComponent<CapsuleCollider>();
            c.setRadius(0.5f);
            c.setHeight(3.0f);
            c.setDirection(axis);
        };
    };
    std::vector<Vector3> cube;
    for (int i = 0; i < 8; ++i) cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.5f : -0.5f});
    const std::vector<Case> cases = {
        {"box", [](GameObject& o) { o.addComponent<BoxCollider>().setSize({1, 0.6f, 1}); }, 0.3f},
        {"box with centre", [](GameObject& o) {
             auto& c = o.addComponent<BoxCollider>();
             c.setSize({1, 0.6f, 1});
             c.setCenter({0, -0.5f, 0});
         }, 0.8f},
        {"scaled box", [](GameObject& o) {
             o.transform().setLocalScale({1, 2, 1});
             o.addComponent<BoxCollider>().setSize({1, 0.6f, 1});
         }, 0.6f},
        {"sphere", [](GameObject& o) { o.addComponent<SphereCollider>().setRadius(0.7f); }, 0.7f},
        {"upright capsule", capsule(CapsuleCollider::Axis::Y), 1.5f, true},
        {"lying capsule", capsule(CapsuleCollider::Axis::Z), 0.5f},
        {"convex mesh", [&](GameObject& o) {
             auto& m = o.addComponent<MeshCollider>();
             m.setConvex(true);
             m.setMesh(cube, {});
         }, 0.26f},
    };
    for (bool meshGround : {false, true})
        for (const Case& tc : cases) {
            SCOPED_TRACE(::testing::Message() << tc.name << (meshGround ? " on a mesh" : " on a box"));
            Scene s;
            GameObject& g = meshGround ? GameObject::create("Ground") : ground();
            if (meshGround)
                g.addComponent<MeshCollider>().setMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}},
                                                       {0, 2, 1, 0, 3, 2});
            GameObject& o = GameObject::create("Thing");
            o.transform().setPosition({0.3f, 3, 0.2f});
            tc.add(o);
            Rigidbody& rb = body(o);
            if (tc.keepUpright) rb.setFreezeRotation(true, false, true);
            auto heard = listen(o);
            s.steps(300); // long enough for most to fall asleep
            EXPECT_NEAR(o.transform().position().y, tc.restingY, 0.02f);
            EXPECT_EQ(heard->count("enter"), 1);
            EXPECT_EQ(heard->count("exit"), 0);
        }
}

// Static triangle meshes are exact; a ray reads their surface and bodies land on it.
TEST(PhysicsBodyTest, StaticTriangleMeshHoldsBodiesAndAnswersRays) {
    Scene s;
    GameObject& terrain = GameObject::create("Terrain");
    // A 20 m square with a ramp rising toward +Z: y = 0 at z = -10, y = 2 at z = 10.
    terrain.addComponent<MeshCollider>().setMesh({{-10, 0, -10}, {10, 0, -10}, {10, 2, 10}, {-10, 2, 10}},
                                                 {0, 2, 1, 0, 3, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.gameObject, &terrain);
    EXPECT_GT(hit.normal.y, 0.99f);
    EXPECT_LT(hit.normal.z, -0.09f) << "the ramp faces back down the slope";
    // Set down just above the slope, lined up with it; friction holds it on a 1:10 slope.
    GameObject& crate = box("Crate", {3, 1.6f, 0});
    crate.transform().setEulerAngles({-std::atan(0.1f) * Mathf::Rad2Deg, 0, 0});
    Rigidbody& rb = body(crate);
    s.steps(100);
    EXPECT_LT(rb.velocity().magnitude(), 0.05f);
    EXPECT_NEAR(crate.transform().position().z, 0.0f, 0.02f) << "did not slide";
    // Lying on the slope, its centre is half a metre from the surface: 0.5 / cos(slope) vertically.
    ASSERT_TRUE(s.world.raycast(crate.transform().position(), {0, -1, 0}, 5, hit, kAllLayers,
                                QueryTriggers::Collide, &rb));
    EXPECT_NEAR(hit.distance, 0.5f * std::sqrt(1.01f), 0.02f);
    EXPECT_NEAR(Vector3::angle(crate.transform().up(), hit.normal), 0.0f, 0.5f);
}

// A box meets a triangle mesh with its whole face (Bullet's clipping faces), whether it was
// made before the world held a mesh or after: it lands flat and touches at its four corners
// from the first step of contact, not one point a step.
TEST(PhysicsBodyTest, ABoxLandsOnATriangleMeshOnItsWholeFace) {
    for (bool boxFirst : {true, false}) {
        SCOPED_TRACE(boxFirst ? "box made before the mesh" : "box made after the mesh");
        Scene s;
        auto floor = [] {
            GameObject& g = GameObject::create("Floor");
            g.addComponent<MeshCollider>().setMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
        };
        if (!boxFirst) floor();
        GameObject& crate = box("Crate", {0.2f, 0.8f, -0.1f}, {1, 0.5f, 1.4f});
        body(crate);
        auto heard = listen(crate);
        s.steps(1);
        if (boxFirst) floor();
        s.steps(60);
        EXPECT_EQ(heard->at("enter").contacts, 4);
        EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.02f);
    }
}

// ---------------------------------------------------------------- layers

TEST(PhysicsQueryTest, IgnoredLayerPairsNeitherCollideNorTrigger) {
    Scene s;
    GameObject& g = ground();
    g.setLayer(8);
    GameObject& zone = box("Zone", {0, 1, 0}, {4, 1, 4});
    zone.setLayer(8);
    zone.getComponent<BoxCollider>()->setTrigger(true);
    GameObject& b = ball("Ball", {0, 3, 0});
    b.setLayer(9);
    body(b);
    auto lb = listen(b);
    Physics::ignoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(9, 8));
    s.steps(50);
    EXPECT_LT(b.transform().position().y, 0.0f) << "fell through";
    EXPECT_TRUE(lb->log.empty());
    RaycastHit hit;
    EXPECT_TRUE(Physics::raycast({5, 5, 5}, {0, -1, 0}, 10, hit)) << "queries use masks, not the matrix";
    EXPECT_FALSE(Physics::raycast({5, 5, 5}, {0, -1, 0}, 10, hit, ~layerBit(8)));

    Physics::ignoreLayerCollision(8, 9, false);
    b.transform().setPosition({0, 3, 0});
    s.steps(60);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(lb->count("triggerEnter"), 1);
    EXPECT_EQ(lb->count("enter"), 1);
    // Moving the ball to an ignored layer while it rests ends the contact.
    b.setLayer(10);
    Physics::ignoreLayerCollision(8, 10);
    s.steps(2);
    EXPECT_EQ(lb->count("exit"), 1);
}

TEST(PhysicsQueryTest, OverlapSphereAndSphereCast) {
    Scene s;
    s.world.setGravity({});
    GameObject& near = box("Near", {2, 0, 0});
    GameObject& far = box("Far", {4, 0, 0});
    GameObject& zone = box("Zone", {0, 2, 0});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    GameObject& hidden = box("Hidden", {0, -2, 0});
    hidden.getComponent<BoxCollider>()->setEnabled(false);
    GameObject& car = ball("Car", {-2, 0, 0});
    Rigidbody& rb = body(car);
    GameObject& masked = box("Masked", {0, 0, 2});
    masked.setLayer(5);

    auto found = Physics::overlapSphere({0, 0, 0}, 2.0f, ~layerBit(5));
    auto has = [&](GameObject& o) {
        for (Collider* c : found)
            if (&c->gameObject() == &o) return true;
        return false;
    };
    EXPECT_TRUE(has(near));  // its face is 1.5 m away
    EXPECT_FALSE(has(far));  // 3.5 m
    EXPECT_TRUE(has(zone));  // triggers count unless ignored
    EXPECT_FALSE(has(hidden));
    EXPECT_TRUE(has(car));
    EXPECT_FALSE(has(masked));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 2.0f, ~layerBit(5), QueryTriggers::Ignore).size(), 2u);

    RaycastHit hit;
    ASSERT_TRUE(Physics::sphereCast({0, 0, -5}, 0.5f, {0, 0, 1}, 20, hit));
    EXPECT_EQ(hit.gameObject, &masked);
    EXPECT_NEAR(hit.distance, 6.0f, 0.01f) << "the centre stops half a metre short of the face at z = 1.5";
    EXPECT_NEAR(hit.point.z, 1.5f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 0.01f);
    ASSERT_TRUE(Physics::sphereCast({-2, 0, -5}, 0.5f, {0, 0, 1}, 20, hit));
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_FALSE(s.world.sphereCast({-2, 0, -5}, 0.5f, {0, 0, 1}, 20, hit, kAllLayers, QueryTriggers::Collide, &rb))
        << "a body can leave itself out";
}


// ---------------------------------------------------------------- membership and state

// Colliders belong to the nearest enabled body above them; adding, disabling or removing a
// body or a collider moves them between bodies and the static world.
TEST(PhysicsBodyTest, CollidersJoinAndLeaveTheirBody) {
    Scene s;
    ground();
    GameObject& crate = box("Crate", {0, 3, 0});
    auto& crateCol = *crate.getComponent<BoxCollider>();
    s.steps(10);
    EXPECT_EQ(crate.transform().position().y, 3.0f) << "static without a body";
    EXPECT_EQ(crateCol.attachedRigidbody(), nullptr);

    Rigidbody& rb = body(crate);
    EXPECT_EQ(crateCol.attachedRigidbody(), &rb);
    s.steps(60);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);

    // A child added later joins the body's shape at once.
    GameObject& lid = GameObject::create("Lid", &crate.transform());
    lid.transform().setLocalPosition({0, 1, 0});
    auto& lidCol = lid.addComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &lidCol);
    EXPECT_EQ(hit.rigidbody, &rb);
    // Moved under its body, it is read again on request.
    lid.transform().setLocalPosition({3, 0, 0});
    rb.refreshShape();
    ASSERT_TRUE(Physics::raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &lidCol);
    // Re-parented onto the world, it becomes static where it is.
    lid.transform().setParent(nullptr);
    lidCol.refreshShape();
    EXPECT_EQ(lidCol.attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    lidCol.setEnabled(false);
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &crateCol);

    // Without its body the crate is static again, where it stands.
    rb.setEnabled(false);
    EXPECT_EQ(crateCol.attachedRigidbody(), nullptr);
    crate.transform().setPosition({0, 3, 0});
    s.steps(10);
    EXPECT_EQ(crate.transform().position().y, 3.0f);
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    rb.setEnabled(true);
    s.steps(60);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    s.rt.destroy(rb);
    s.steps(1);
    EXPECT_EQ(crate.getComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(crateCol.attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &crateCol);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

// Contact pairs are per pair of colliders: a body standing on two feet touches the ground twice.
TEST(PhysicsContactTest, EachColliderOfABodyMakesItsOwnPair) {
    Scene s;
    GameObject& g = ground();
    GameObject* table = nullptr;
    GameObject* legs[2] = {};
    s.rt.build([&] {
        table = &GameObject::create("Table");
        table->transform().setPosition({0, 2, 0});
        table->addComponent<Rigidbody>();
        for (int i = 0; i < 2; ++i) {
            legs[i] = &GameObject::create(i ? "Right" : "Left", &table->transform());
            legs[i]->transform().setLocalPosition({i ? 1.0f : -1.0f, -0.5f, 0});
            legs[i]->addComponent<BoxCollider>().setSize({0.4f, 1, 2});
        }
    });
    auto lTable = listen(*table);
    auto lLeft = listen(*legs[0]);
    auto lGround = listen(g);
    s.steps(200);
    EXPECT_EQ(lTable->count("enter"), 2);
    EXPECT_EQ(lTable->count("exit"), 0) << "resting contacts do not flicker";
    EXPECT_EQ(lGround->count("enter"), 2);
    EXPECT_EQ(lLeft->count("enter"), 1);
    EXPECT_EQ(lLeft->at("enter").thisCollider, legs[0]->getComponent<BoxCollider>());
}

// A pair whose collider leaves the world ends without an exit hook.
TEST(PhysicsContactTest, ColliderLeavingTheWorldEndsItsPairsSilently) {
    Scene s;
    GameObject& g = ground();
    GameObject& zone = box("Zone", {0, 0.5f, 0}, {4, 2, 4});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    GameObject& b = ball("Ball", {0, 2, 0});
    body(b);
    auto lg = listen(g);
    auto lz = listen(zone);
    s.steps(60);
    ASSERT_EQ(lg->count("enter"), 1);
    ASSERT_EQ(lz->count("triggerEnter"), 1);
    b.getComponent<SphereCollider>()->setEnabled(false);
    size_t stays = lg->log.size(), zoneHeard = lz->log.size();
    s.steps(30);
    EXPECT_EQ(lg->log.size(), stays) << "no exit, no more stays";
    EXPECT_EQ(lz->log.size(), zoneHeard);
    EXPECT_LT(b.transform().position().y, 0.0f) << "fell through the ground";
}

// The centre of mass may sit away from the object's origin; the origin then swings around it.
TEST(PhysicsBodyTest, CentreOfMassOffsetIsWhatTheBodyTurnsAbout) {
    Scene s;
    s.world.setGravity({});
    GameObject& b = ball("Ball", {0, 0, 0});
    Rigidbody& rb = body(b);
    rb.setAngularDrag(0);
    rb.setCenterOfMass({1, 0, 0});
    s.steps(5);
    EXPECT_EQ(b.transform().position(), Vector3{}) << "at rest, the pose does not drift";
    EXPECT_NEAR((rb.worldCenterOfMass() - Vector3{1, 0, 0}).magnitude(), 0.0f, 1e-5f);
    rb.setAngularVelocity({0, Mathf::PI, 0});
    s.steps(50); // half a turn about the centre of mass
    EXPECT_NEAR(b.transform().position().x, 2.0f, 0.01f);
    EXPECT_NEAR(b.transform().position().z, 0.0f, 0.01f);
    EXPECT_NEAR((rb.position() - b.transform().position()).magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((rb.worldCenterOfMass() - Vector3{1, 0, 0}).magnitude(), 0.0f, 1e-3f);
}

// A body at rest falls asleep and is no longer written back; moving its transform wakes it.
TEST(PhysicsBodyTest, RestingBodySleepsAndATeleportWakesIt) {
    Scene s;
    ground();
    GameObject& b = box("Crate", {0, 0.6f, 0});
    Rigidbody& rb = body(b);
    GameObject& restless = box("Restless", {3, 0.6f, 0});
    Rigidbody& rr = body(restless);
    rr.setCanSleep(false);
    s.steps(200); // Bullet puts a body to sleep after 2 s at rest
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_FALSE(rr.isSleeping());
    b.transform().setPosition({0, 4, 0});
    s.steps(1);
    EXPECT_FALSE(rb.isSleeping());
    EXPECT_LT(b.transform().position().y, 4.0f) << "falling from where it was put";
    s.steps(60);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

} // namespace
